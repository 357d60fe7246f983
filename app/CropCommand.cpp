/*
 * Cuts the crop frame's area out of the full-resolution canvas and turns it into the scaled
 * result, with the steps chained through one file. cut() first snapshots both output canvases. It
 * then copies the source pixels into rawCrop and saves them to cropFile. Next it draws that file
 * scaled into scaledCrop and saves over the same file. Finally it draws the file on the measuring
 * canvas, whose labels give the result's pixel size. undo() restores the snapshots, and save() on
 * its own writes the shown crop as a JPEG.
 */
#include "app/CropCommand.h"

#include "app/ModDlgSelectFileInfo.h"
#include "app/Module1.h"
#include "app/NumberFormat.h"
#include "app/SaveJPG.h"
#include "forms/Label.h"
#include "forms/PictureBox.h"
#include "forms/SavePicture.h"
#include "forms/Services.h"
#include "imaging/WholeNumbers.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr const char* saveDialogTitle = "模板文件另存为";
constexpr const char* saveDialogFilter = "模板文件格式(*.JPG)|*.jpg";
constexpr int32_t dialogNameBuffer = 32767;

using forms::twipsPerPixel;
using forms::twipsToPixels;

// A length in twips as whole pixels, halves to even, without first narrowing it to a float.
int32_t pixelsOf(double twips)
{
    // The source offset arrives as a double (display twips times the view scale), and is divided
    // and rounded here in one step.
    return wholeNumbers::roundHalfEven(twips / twipsPerPixel);
}

// A plain copy of a rectangle of one surface into another at (0, 0): only the part inside both.
void copyRectangle(forms::DrawingSurface& from, int sourceX, int sourceY, int width, int height,
                   forms::DrawingSurface& to)
{
    // A surface without pixels leaves the target untouched rather than failing.
    if (!from.hasPixels() || !to.hasPixels())
        return;
    const int left = std::max(0, sourceX);
    const int top = std::max(0, sourceY);
    // Clips against the request, the source and the target at once. For example, with sourceX =
    // -5, width 20, a 100-pixel source and a 20-pixel target: left = 0 and right = min(15, 100,
    // 15) = 15. Columns 0 to 14 then land at target x 5 to 19.
    const int right = std::min({sourceX + width, from.width(), sourceX + to.width()});
    const int bottom = std::min({sourceY + height, from.height(), sourceY + to.height()});
    if (right <= left || bottom <= top)
        return;
    for (int y = top; y < bottom; ++y) {
        // Memory rows are bottom-up in both surfaces.
        const uint8_t* source = from.bits() + size_t(from.height() - 1 - y) * size_t(from.stride()) + size_t(left) * 4;
        uint8_t* target = to.bits() + size_t(to.height() - 1 - (y - sourceY)) * size_t(to.stride()) +
                          size_t(left - sourceX) * 4;
        std::memcpy(target, source, size_t(right - left) * 4);
    }
}

} // namespace

// A canvas's size and persistent pixels, kept so that a crop that cannot finish puts them back.
struct CropCommand::CanvasCopy {
    float width = 0;
    float height = 0;
    std::vector<uint8_t> pixels;

    // The bytes of every row are kept, stride included, so restore can copy them back as one
    // block.
    explicit CanvasCopy(forms::PictureBox& canvas) : width(canvas.Width()), height(canvas.Height())
    {
        const forms::DrawingSurface& surface = canvas.surface();
        if (surface.hasPixels())
            pixels.assign(surface.bits(), surface.bits() + size_t(surface.stride()) * size_t(surface.height()));
    }

    void restore(forms::PictureBox& canvas) const
    {
        // Moves the canvas back to its old size first, so that the pixel copy below checks against
        // the restored surface.
        canvas.Move(canvas.Left(), canvas.Top(), width, height);
        forms::DrawingSurface& surface = canvas.surface();
        // Pixels come back only when the surface again has exactly the snapshot's byte size;
        // otherwise only the geometry is restored.
        if (surface.hasPixels() && pixels.size() == size_t(surface.stride()) * size_t(surface.height()))
            std::memcpy(surface.bits(), pixels.data(), pixels.size());
        canvas.Refresh();
    }
};

CropCommand::CropCommand(const CropModel& model, Canvases canvases) : m_model(model), m_canvases(canvases) {}

CropCommand::~CropCommand() = default;

bool CropCommand::hasSomethingToCut() const
{
    // Frame sizes are display twips; times the view scale they become source twips.
    const double scale = m_model.ViewScale();
    const double cropWidth = double(m_model.frame().Width()) * scale;
    const double cropHeight = double(m_model.frame().Height()) * scale;
    // Each side must cover at least one whole source pixel.
    return cropWidth / twipsPerPixel >= 1 && cropHeight / twipsPerPixel >= 1;
}

CropCommand::End CropCommand::cut(const std::string& cropFile)
{
    forms::PictureBox& rawCrop = m_canvases.rawCrop;
    forms::PictureBox& scaledCrop = m_canvases.scaledCrop;
    // The snapshots are taken before any check, so undo() after any failed cut sees this call's
    // starting state; a second cut replaces them.
    m_rawBefore = std::make_unique<CanvasCopy>(rawCrop);
    m_scaledBefore = std::make_unique<CanvasCopy>(scaledCrop);
    if (cropFile.empty())
        return End::failed;

    const double scale = m_model.ViewScale();
    const CropOutput::Size raw = m_model.rawCropSize();
    // The raw canvas takes the frame's size at source resolution before it is cleared and filled.
    rawCrop.Move(rawCrop.Left(), rawCrop.Top(), raw.width, raw.height);
    rawCrop.Cls();
    // The frame's top-left, scaled to source twips, becomes the source pixel offset. For example,
    // a left of 1500 display twips at scale 2.5 reads from 3750 source twips.
    copyRectangle(m_canvases.source.surface(), pixelsOf(double(m_model.frame().Left()) * scale),
                  pixelsOf(double(m_model.frame().Top()) * scale), rawCrop.surface().width(),
                  rawCrop.surface().height(), rawCrop.surface());
    if (!forms::SavePicture(rawCrop, cropFile))
        return End::failed;

    const CropOutput::Size output = m_model.scaledCropSize();
    scaledCrop.Move(scaledCrop.Left(), scaledCrop.Top(), output.width, output.height);
    // The old picture is dropped so that only the newly drawn scaled image is saved.
    scaledCrop.Picture(QImage());
    // Draws the raw file scaled to the canvas's inner size in pixels.
    if (!Module1::DrawImageFile(scaledCrop, cropFile, twipsToPixels(scaledCrop.ScaleWidth()),
                                twipsToPixels(scaledCrop.ScaleHeight())))
        return End::failed;
    scaledCrop.Refresh();
    // Overwrites cropFile with the scaled crop, so the file measured below is the scaled one.
    if (!forms::SavePicture(scaledCrop, cropFile))
        return End::failed;

    forms::PictureBox& measuring = m_canvases.measuring;
    measuring.Cls();
    // Its result is not checked; the measured size is read back from the two labels' captions
    // instead.
    Module1::DrawImageFileEx(measuring, cropFile, twipsToPixels(measuring.ScaleWidth()),
                             twipsToPixels(measuring.ScaleHeight()), m_canvases.measuredWidth,
                             m_canvases.measuredHeight);
    // A caption with no leading number gives 0, which the test below turns into failedAndReported.
    m_measuredWidth = NumberFormat::leadingNumber(m_canvases.measuredWidth.Caption());
    m_measuredHeight = NumberFormat::leadingNumber(m_canvases.measuredHeight.Caption());
    // A file the measuring cannot read has already been reported by it.
    return m_measuredWidth > 0 && m_measuredHeight > 0 ? End::finished : End::failedAndReported;
}

void CropCommand::undo()
{
    if (m_rawBefore)
        m_rawBefore->restore(m_canvases.rawCrop);
    if (m_scaledBefore)
        m_scaledBefore->restore(m_canvases.scaledCrop);
}

void CropCommand::save(const CropModel& model, forms::PictureBox& rawCrop, forms::PictureBox& scaledCrop)
{
    forms::FileDialogRequest request;
    request.DialogTitle = saveDialogTitle;
    request.Filter = saveDialogFilter;
    request.MaxFileSize = dialogNameBuffer;
    request.Flags = forms::cdlOFNExplorer | forms::cdlOFNPathMustExist | forms::cdlOFNHideReadOnly;
    forms::FileDialogResult result;
    // A cancelled dialog ends here, like every other failure.
    if (!forms::Services::current().saveFileDialog(request, result))
        return;
    const ModDlgSelectFileInfo::DlgSelectFileInfo info = ModDlgSelectFileInfo::GetDlgSelectFileInfo(result);
    // At least one non-empty file name must come back from the dialog.
    if (info.Count < 1 || info.Files.empty() || info.Files[0].empty())
        return;
    const std::string path = info.Path + info.Files[0];
    std::error_code error;
    // With the error_code overload, a path that cannot be checked counts as absent and is written
    // without asking.
    if (std::filesystem::exists(std::filesystem::u8path(path), error) &&
        forms::MsgBox(path + ", 文件已存在,要替换它吗？", forms::vbOKCancel | forms::vbExclamation, "保存确认") ==
            forms::vbCancel)
        return;
    try {
        // A crop made with a ratio entry saves the raw, source-resolution pixels; any other saves
        // the scaled canvas. The shared quality is clamped into a byte before narrowing.
        SaveJPG::SavePictureJPG(model.cropRatioMode() ? rawCrop.imageHandle() : scaledCrop.imageHandle(), path,
                                uint8_t(std::clamp(SaveJPG::JpgQuality, 0, 255)));
    } catch (const SaveJPG::SaveError&) {
        // A failed write is dropped without a message.
        return;
    }
    forms::MsgBox("  图片已保存到:\n  " + path + "  ", forms::vbInformation, "保存成功");
}
