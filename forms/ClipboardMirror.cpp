/*
 * Mirrors the desktop clipboard into the platform's clipboard calls and back. The constructor
 * installs two handlers that the platform runs when the clipboard opens and when it closes.
 * Opening pulls text, local file paths and a picture from QClipboard into the environment's
 * clipboard contents, but only when the desktop changed since the last pull (and on the first
 * open, since the flag starts true). Closing builds new mime data from those contents and hands it
 * to QClipboard. m_pushing keeps the desktop's change signal from treating that push as a foreign
 * change.
 */
#include "forms/ClipboardMirror.h"

#include "platform/environment.h"
#include "platform/gdi_bitmap.h"
#include "platform/gdi_dc.h"
#include "platform/user32_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QUrl>

#include <cstring>

namespace forms {

namespace {

// A device bitmap as the platform's clipboard hands it out: 32 bpp, the fourth byte 0 (GDI
// bitmaps carry no alpha).
winstub::HBITMAP bitmapFromImage(const QImage& picture)
{
    // Converting first gives rows of 4 bytes per pixel that the row copy below can take as they
    // are; a null picture yields no bitmap.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return 0;
    winstub::BITMAPINFO info;
    info.bmiHeader.biWidth = image.width();
    info.bmiHeader.biHeight = image.height();
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const winstub::HBITMAP bitmap = winstub::CreateDIBSection(0, &info, winstub::DIB_RGB_COLORS, &bits, 0, 0);
    if (!bitmap || !bits)
        return 0;
    const size_t rowBytes = size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        // A positive biHeight makes the section bottom-up, so image row y lands in memory row
        // height-1-y; with height 3, row 0 goes to memory row 2.
        auto* target = static_cast<uint8_t*>(bits) + size_t(image.height() - 1 - y) * rowBytes;
        // The copy brings Qt's 0xFF fourth byte along, which the inner loop then clears.
        std::memcpy(target, image.constScanLine(y), rowBytes);
        for (size_t i = 3; i < rowBytes; i += 4)
            target[i] = 0;
    }
    return bitmap;
}

// Any depth the platform's bitmaps have, read back through GetDIBits as 32-bpp rows, top first.
QImage imageFromBitmap(winstub::HBITMAP bitmap)
{
    winstub::BITMAP record;
    // A failed query or a zero-sized bitmap gives a null image.
    if (!winstub::GetObjectA(bitmap, sizeof record, &record) || record.bmWidth <= 0 || record.bmHeight == 0)
        return {};
    const int width = record.bmWidth;
    // A negative bmHeight marks a top-down bitmap; only its size matters here, because the rows
    // are requested top-down below.
    const int height = record.bmHeight < 0 ? -record.bmHeight : record.bmHeight;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    winstub::BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    // A negative biHeight asks GetDIBits for top-down rows, so QImage scanline 0 receives the top
    // row.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biBitCount = 32;
    const winstub::HDC screen = winstub::GetDC(0);
    const int rows = winstub::GetDIBits(screen, bitmap, 0, winstub::UINT(height), image.bits(), &info,
                                        winstub::DIB_RGB_COLORS);
    winstub::ReleaseDC(0, screen);
    // Any row count short of the full height counts as failure.
    if (rows != height)
        return {};
    // The fourth byte of a GDI bitmap means nothing; QImage's RGB32 wants it 0xFF.
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] |= 0xFF000000u;
    }
    return image;
}

} // namespace

// The watcher owns the connection, so deleting it in the destructor cuts the signal before this
// object is gone.
ClipboardMirror::ClipboardMirror() : m_watcher(new QObject)
{
    if (QClipboard* desktop = QGuiApplication::clipboard())
        QObject::connect(desktop, &QClipboard::dataChanged, m_watcher, [this] {
            // A change caused by our own push is ignored, so the next open does not pull back what
            // was just written.
            if (!m_pushing)
                m_desktopChanged = true;
        });
    // Both handlers capture this; the destructor clears them before the object dies.
    winstub::setClipboardOpenHandler([this] { pullFromDesktop(); });
    winstub::setClipboardCloseHandler([this] { pushToDesktop(); });
}

ClipboardMirror::~ClipboardMirror()
{
    winstub::setClipboardOpenHandler({});
    winstub::setClipboardCloseHandler({});
    delete m_watcher;
}

void ClipboardMirror::pullFromDesktop()
{
    QClipboard* desktop = QGuiApplication::clipboard();
    // Without a desktop change the platform's contents are left as they are, so the library
    // reopening its own clipboard keeps what it wrote.
    if (!m_desktopChanged || !desktop)
        return;
    m_desktopChanged = false;
    const QMimeData* data = desktop->mimeData();
    // The handler runs as the clipboard opens, so the platform's own calls may replace the
    // contents; EmptyClipboard deletes the bitmaps the clipboard owned.
    winstub::EmptyClipboard();
    if (!data)
        return;
    winstub::ClipboardContents& contents = winstub::Environment::current().clipboard;
    if (data->hasText())
        contents.text = data->text().toStdString();
    // Only local file URLs become paths; other URLs are dropped.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            contents.files.push_back(url.toLocalFile().toStdString());
    if (data->hasImage())
        if (const winstub::HBITMAP bitmap = bitmapFromImage(qvariant_cast<QImage>(data->imageData())))
            winstub::SetClipboardData(winstub::CF_BITMAP, bitmap);
}

void ClipboardMirror::pushToDesktop()
{
    QClipboard* desktop = QGuiApplication::clipboard();
    if (!desktop)
        return;
    const winstub::ClipboardContents& contents = winstub::Environment::current().clipboard;
    // Fresh mime data is built on every close; QClipboard takes ownership of it.
    auto* data = new QMimeData;
    if (contents.text)
        data->setText(QString::fromStdString(*contents.text));
    QList<QUrl> urls;
    for (const std::string& file : contents.files)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (contents.bitmap) {
        const QImage image = imageFromBitmap(contents.bitmap);
        if (!image.isNull())
            data->setImageData(image);
    }
    // dataChanged may be emitted during setMimeData itself, and the watcher must see the flag set
    // at that moment.
    m_pushing = true;
    desktop->setMimeData(data);
    m_pushing = false;
}

} // namespace forms
