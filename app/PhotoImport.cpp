#include "app/PhotoImport.h"

#include "app/ModDlgSelectFileInfo.h"
#include "app/Module1.h"
#include "app/NumberFormat.h"
#include "app/ThumbnailWorkers.h"
#include "app/WorkingFolder.h"
#include "forms/FileCopy.h"
#include "forms/Label.h"
#include "forms/PictureBox.h"
#include "forms/ProgressBar.h"
#include "forms/Services.h"
#include "forms/Shape.h"

#include <QApplication>
#include <QImage>

#include <algorithm>

namespace {

constexpr const char* openDialogTitle = "选择文件";
constexpr const char* openDialogFilter =
    "文件类型(JPG,BMP,GIF,PNG)|*.JPG;*.BMP;*.GIF;*.PNG|文件类型(*.JPG)|*.JPG|文件类型(*.BMP)|*.BMP|文件类型(*.GIF)|*.GIF|"
    "文件类型(*.PNG)|*.PNG";
constexpr int32_t dialogNameBuffer = 32767;

} // namespace

void PhotoImport::run(const Strip& strip)
{
    std::string folder;
    std::vector<std::string> names;
    if (m_stopped || !chooseFiles(strip, folder, names) || !yieldGoesOn())
        return;
    emptySlots(strip);
    strip.previousPage();
    strip.previousPage();
    m_loadedCount = 0;
    m_placedFromAhead = 0;
    m_importBatch += 1;
    const int count = int(names.size());
    strip.progress.Min(0);
    strip.progress.Max(count);
    strip.progress.Visible(true);
    // Each copy is drawn ahead as soon as it exists, while the next ones are copied.
    ThumbnailWorkers ahead(count);
    for (int i = 1; i <= count; ++i) {
        const std::string copy = copyName(i);
        if (copy.empty() || !forms::FileCopy(folder + names[size_t(i - 1)], copy))
            return;
        ahead.draw(i, slotLike(strip, i, copy));
        strip.progress.Value(i);
        if (!yieldGoesOn())
            return;
    }
    strip.progress.Visible(false);
    for (int k = 1; k <= count; ++k) {
        if (!yieldGoesOn())
            return;
        drawThumbnail(strip, k, ahead);
    }
    strip.count.Caption("当前已导入" + std::to_string(m_loadedCount) + "张原图");
}

// More than 18 files are refused with a message and the dialog opens again.
bool PhotoImport::chooseFiles(const Strip& strip, std::string& folder, std::vector<std::string>& names) const
{
    for (;;) {
        strip.mark.Visible(false);
        forms::FileDialogRequest request;
        request.DialogTitle = openDialogTitle;
        request.Filter = openDialogFilter;
        request.MaxFileSize = dialogNameBuffer;
        request.Flags = forms::cdlOFNExplorer | forms::cdlOFNAllowMultiselect | forms::cdlOFNFileMustExist |
                        forms::cdlOFNPathMustExist | forms::cdlOFNHideReadOnly;
        forms::FileDialogResult result;
        if (!forms::Services::current().openFileDialog(request, result))
            return false;
        const ModDlgSelectFileInfo::DlgSelectFileInfo info = ModDlgSelectFileInfo::GetDlgSelectFileInfo(result);
        if (info.Count > slotCount) {
            forms::MsgBox("每次最多只能导入18张图片,请重新选择", forms::vbExclamation);
            continue;
        }
        folder = info.Path;
        const size_t count = size_t(std::max(0, std::min<int>(info.Count, int(info.Files.size()))));
        names.assign(info.Files.begin(), info.Files.begin() + ptrdiff_t(count));
        return true;
    }
}

// A close during the yield has released the working folder and hidden the strip: what is left of
// the import would draw into a window that is gone and make copies nobody removes.
bool PhotoImport::yieldGoesOn() const
{
    QApplication::processEvents();
    return !m_stopped;
}

void PhotoImport::emptySlots(const Strip& strip)
{
    for (int k = 1; k <= slotCount; ++k) {
        strip.pictures[size_t(k)]->Picture(QImage());
        m_slotPath[size_t(k)].clear();
        m_slotWidth[size_t(k)].clear();
        m_slotHeight[size_t(k)].clear();
        strip.sizes[size_t(k)]->Caption("");
    }
}

std::string PhotoImport::copyName(int slot) const
{
    return m_workingCopies.file(std::to_string(m_importBatch) + "-" + std::to_string(slot));
}

ThumbnailWorkers::Slot PhotoImport::slotLike(const Strip& strip, int slot, const std::string& path)
{
    forms::PictureBox& picture = *strip.pictures[size_t(slot)];
    const forms::DrawingSurface& surface = picture.surface();
    return {path,
            surface.width(),
            surface.height(),
            surface.BackColor(),
            forms::twipsToPixels(picture.ScaleWidth()),
            forms::twipsToPixels(picture.ScaleHeight())};
}

// The drawing made ahead stands in for DrawImageFileEx only when it was made for the slot as it
// is now (the same working copy, the same box) and GDI+ took its surface; otherwise, and for the
// failures that end the application, the slot is drawn here.
void PhotoImport::placeOrDraw(const Strip& strip, int slot, std::unique_ptr<ThumbnailWorkers::Thumbnail> ahead)
{
    forms::PictureBox& picture = *strip.pictures[size_t(slot)];
    const std::string& path = m_slotPath[size_t(slot)];
    const ThumbnailWorkers::Slot like = slotLike(strip, slot, path);
    if (ahead && ahead->slot == like && ahead->failed) {
        ++m_placedFromAhead;
        strip.measuredWidth.Caption("0");
        strip.measuredHeight.Caption("0");
        Module1::showImportError();
        return;
    }
    if (!ahead || !(ahead->slot == like) || !ahead->drawing.attached) {
        Module1::DrawImageFileEx(picture, path, like.boxWidth, like.boxHeight, strip.measuredWidth,
                                 strip.measuredHeight);
        return;
    }
    ++m_placedFromAhead;
    strip.measuredWidth.Caption(std::to_string(ahead->drawing.W));
    strip.measuredHeight.Caption(std::to_string(ahead->drawing.H));
    if (!ahead->drawing.drawn) {
        Module1::showImportError();
        return;
    }
    forms::DrawingSurface& surface = picture.surface();
    std::copy_n(ahead->surface->bits(), size_t(surface.stride()) * size_t(surface.height()), surface.bits());
}

// A slot whose picture GDI+ cannot read stays empty; its message has been shown by the drawing.
void PhotoImport::drawThumbnail(const Strip& strip, int slot, ThumbnailWorkers& ahead)
{
    forms::PictureBox& picture = *strip.pictures[size_t(slot)];
    std::string& path = m_slotPath[size_t(slot)];
    path = copyName(slot);
    picture.Picture(QImage());
    placeOrDraw(strip, slot, ahead.take(slot));
    const std::string& width = strip.measuredWidth.Caption();
    const std::string& height = strip.measuredHeight.Caption();
    if (NumberFormat::leadingNumber(width) == 0) {
        path.clear();
    } else {
        m_slotWidth[size_t(slot)] = width;
        m_slotHeight[size_t(slot)] = height;
        strip.sizes[size_t(slot)]->Caption(width + "*" + height);
        m_loadedCount += 1;
    }
    picture.Refresh();
}
