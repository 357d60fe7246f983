// Built only by the warnings test, which expects the build to stop here: an unused variable is a
// warning, and a build configured as the scripts configure theirs makes every warning an error.
int warningProbe()
{
    int unused = 0;
    return 1;
}
