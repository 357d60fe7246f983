/*
 * Wraps a QImageReader over an in-memory copy of the bytes so that each read decodes, where the
 * format allows, into a zeroed image in image memory, under the allocation limit of the running
 * load.
 */
#include "platform/qt_picture_reader.h"

#include "platform/gdiplus_pixels.h"
#include "platform/qt_reader_limit.h"

#include <cstring>

namespace winstub {

QtPictureReader::QtPictureReader(const QByteArray& bytes, const char* format)
    : m_bytes(bytes), m_fillsGivenImage(std::strcmp(format, "ico") != 0)
{
    m_buffer.setBuffer(&m_bytes);
    if (!m_buffer.open(QIODevice::ReadOnly))
        return;
    m_reader.setDevice(&m_buffer);
    m_reader.setFormat(format);
    // Auto-detection is off, so the bytes are read only as the named format.
    m_reader.setAutoDetectImageFormat(false);
    m_reader.setAutoTransform(false);
    m_open = true;
}

QImage QtPictureReader::read()
{
    m_inImageMemory = false;
    if (!m_open)
        return QImage();
    const QSize size = m_reader.scaledSize().isValid() ? m_reader.scaledSize() : m_reader.size();
    const QImage::Format format = m_reader.imageFormat();
    QImage image;
    if (m_fillsGivenImage && size.isValid() && format != QImage::Format_Invalid) {
        // Zeroed so that any row the reader leaves unwritten holds 0.
        image = imageInImageMemory(size.width(), size.height(), format, ImageMemory::Zeroed);
        if (image.isNull())
            return QImage();
    }
    const uchar* const given = image.isNull() ? nullptr : image.constBits();
    bool read = false;
    {
        // The limit guard lives only for the read itself and ends before the result is checked.
        const QtReadersLimitedToLoad limit;
        read = m_reader.read(&image);
    }
    if (!read || image.isNull())
        return QImage();
    // If the reader swapped in an image of its own, the bits differ and the picture is not counted
    // as lying in image memory.
    m_inImageMemory = given && image.constBits() == given;
    return image;
}

} // namespace winstub
