// Built only by the layer test, which expects it to fail: the image library sees no Qt type, so a
// unit linked like one of its own must not find Qt's headers.
#include <QImage>

int imagingQtProbe()
{
    return QImage().width();
}
