// Built only by the warnings test, which expects the build to stop here: an unused variable is a
// warning, and every target of the project turns its warnings into errors.
int warningProbe()
{
    int unused = 0;
    return 1;
}
