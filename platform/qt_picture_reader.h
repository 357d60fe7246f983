#pragma once
// The stand-in's one way through Qt's image readers (the picture loader's BMP and icons; GDI+'s
// BMP, JPEG, TIFF and icons). The reader reads encoded bytes in the format their signature named,
// leaves orientation tags unapplied as the platform's decoders do, may allocate no more than the
// running load's room under the pixel-memory cap (qt_reader_limit.h), and decodes into an image of
// ours that is zeroed before it writes: a short or lying file, or rows the reader skips or never
// reaches, leave 0 there, never what the heap held. Internal to platform/.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>

namespace winstub {

class QtPictureReader {
public:
    // bytes must outlive the reader.
    QtPictureReader(const QByteArray& bytes, const char* format);
    QtPictureReader(const QtPictureReader&) = delete;
    QtPictureReader& operator=(const QtPictureReader&) = delete;

    bool isOpen() const { return m_open; }
    QImageReader& reader() { return m_reader; }

    // The next picture, at the reader's scaled size when one is set; null when the reader fails.
    // The readers that decode into a given image of their size and format (BMP, JPEG, TIFF) get
    // one in image memory, zeroed, counted to the load; Qt's icon reader builds every entry's
    // picture itself and reads its rows whole or drops the picture.
    QImage read();

    // Whether the last picture read lies in image memory, and so is counted to the load already.
    bool readIntoImageMemory() const { return m_inImageMemory; }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;   // outlives the reader that reads it
    QImageReader m_reader;
    bool m_open = false;
    bool m_fillsGivenImage = false;
    bool m_inImageMemory = false;
};

} // namespace winstub
