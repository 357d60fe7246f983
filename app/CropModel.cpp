/*
 * Keeps the main window's crop state as plain values, and the rules that move it between photo,
 * view, catalogue entry, frame and output. Most steps that change what is drawn clear
 * m_cropAllowed; only selectFrame sets it again, so a crop always follows a fresh frame selection.
 * The frame's size in display twips, multiplied by m_viewScale, gives source twips, which is the
 * link between the frame, exactSize and the crop sizes.
 */
#include "app/CropModel.h"

#include "app/NumberFormat.h"
#include "forms/Twips.h"
#include "imaging/WholeNumbers.h"

#include <utility>

void CropModel::selectPhoto(Photo photo)
{
    m_photo = std::move(photo);
    m_rotateAngle = 0;
    m_photoShown = false;
}

void CropModel::rotateBy(int32_t step)
{
    // The angle accumulates with no wrap at a full turn.
    m_rotateAngle += step;
    m_cropAllowed = false;
}

void CropModel::showPhoto()
{
    m_photoShown = true;
    m_cropAllowed = false;
}

void CropModel::hidePhoto()
{
    m_photoShown = false;
    m_cropAllowed = false;
}

CropOutput::Size CropModel::sourceCanvas() const
{
    const double width = NumberFormat::leadingNumber(m_photo.width);
    const double height = NumberFormat::leadingNumber(m_photo.height);
    // The slot's texts are parsed by their leading number. For a 4000 x 3000 photo, both sides
    // become 4000 pixels in twips, so the canvas is square on the longer side.
    CropOutput::Size canvas{float(forms::twipsPerPixel * width), float(forms::twipsPerPixel * height)};
    if (height > width)
        canvas.width = canvas.height;
    else if (height < width)
        canvas.height = canvas.width;
    return canvas;
}

void CropModel::fitView(double sourceWidth, double viewWidth)
{
    // A view width of 0 gives scale 0, which exactSize refuses to divide by.
    m_viewScale = viewWidth > 0 ? NumberFormat::roundTwoDecimals(sourceWidth / viewWidth) : 0.0f;
}

CropModel::Placement CropModel::centred(int32_t fitWidth, int32_t fitHeight, double canvasWidth, double canvasHeight)
{
    const double width = canvasWidth / forms::twipsPerPixel;
    const double height = canvasHeight / forms::twipsPerPixel;
    // For example, a 401-pixel fit in a 600-pixel canvas is offset by 199 / 2 = 99.5, which rounds
    // half to even to 100.
    return {fitWidth, fitHeight, wholeNumbers::roundHalfEven((width - fitWidth) / 2),
            wholeNumbers::roundHalfEven((height - fitHeight) / 2)};
}

const FrameCatalogue::Row* CropModel::listEntry() const
{
    if (m_listRow < 0 || m_listRow >= FrameCatalogue::rowCount)
        return nullptr;
    return &FrameCatalogue::rows()[size_t(m_listRow)];
}

bool CropModel::chooseListEntry()
{
    const FrameCatalogue::Row* entry = listEntry();
    if (!entry)
        return false;
    m_cropAllowed = false;
    // A separator has already cleared the permission but changes nothing else.
    if (entry->kind == FrameCatalogue::Kind::Separator)
        return false;
    // The frame may refuse a value (negative or not a number); the return is ignored and the old
    // size stays.
    m_frame.Width(entry->frameWidth);
    m_frame.Height(entry->frameHeight);
    m_ratioMode = FrameCatalogue::isRatio(entry->kind);
    m_targetWidth = entry->targetWidth;
    m_targetHeight = entry->targetHeight;
    return true;
}

void CropModel::centreFrame(float boxWidth, float boxHeight)
{
    m_frame.Left((boxWidth - m_frame.Width()) / 2);
    m_frame.Top((boxHeight - m_frame.Height()) / 2);
}

std::optional<std::string> CropModel::keepFrameRatio()
{
    if (const FrameCatalogue::Row* entry = listEntry())
        m_frame.keepShape(entry->shape, entry->factor);
    int16_t width = 0;
    int16_t height = 0;
    if (m_ratioMode && CropOutput::framePixels(m_frame.Width(), m_frame.Height(), m_viewScale, width, height))
        return std::to_string(width) + " x " + std::to_string(height);
    return std::nullopt;
}

void CropModel::exactSize(double widthPixels, double heightPixels)
{
    if (m_viewScale == 0)
        return;
    // Source pixels go back to display twips. For example, 800 pixels at scale 2 become 400
    // display pixels' worth of twips.
    m_frame.Width(float(widthPixels / m_viewScale * forms::twipsPerPixel));
    m_frame.Height(float(heightPixels / m_viewScale * forms::twipsPerPixel));
}

std::string CropModel::applyTypedSize(const std::string& width, const std::string& height)
{
    exactSize(NumberFormat::leadingNumber(width), NumberFormat::leadingNumber(height));
    m_cropAllowed = false;
    // Returns the typed texts as given, not the parsed numbers.
    return width + " x " + height;
}

void CropModel::selectFrame()
{
    m_handlesShown = true;
    m_cropAllowed = true;
}

void CropModel::restore(const Shown& shown)
{
    m_photoShown = shown.photo;
    m_cropAllowed = shown.cropAllowed;
    m_handlesShown = shown.handles;
}

bool CropModel::deselectFrame()
{
    if (!m_handlesShown)
        return false;
    m_handlesShown = false;
    return true;
}

void CropModel::pressFrame(float X, float Y)
{
    m_frameMoving = true;
    m_downX = X;
    m_downY = Y;
}

bool CropModel::dragFrame(float X, float Y)
{
    if (!m_frameMoving)
        return false;
    // The pointer's offset from the press point moves the frame; the press point itself stays as
    // pressed.
    m_frame.Left(m_frame.Left() + X - m_downX);
    m_frame.Top(m_frame.Top() + Y - m_downY);
    return true;
}

CropOutput::Size CropModel::rawCropSize() const
{
    // Display twips times the view scale give the source twips the raw crop must hold.
    return {float(double(m_frame.Width()) * m_viewScale), float(double(m_frame.Height()) * m_viewScale)};
}

CropOutput::Size CropModel::scaledCropSize() const
{
    const FrameCatalogue::Row* entry = listEntry();
    // Free ratio applies only when the chosen row is a FreeRatio entry and ratio mode is on.
    const bool freeRatio = m_ratioMode && entry && entry->kind == FrameCatalogue::Kind::FreeRatio;
    return CropOutput::scaledCropSize(m_targetWidth, m_targetHeight, freeRatio, m_frame.Width(), m_frame.Height());
}

CropOutput::Size CropModel::showCropResult(double W, double H)
{
    const CropOutput::ResultBox result = CropOutput::resultBox(W, H);
    // A square result gives ratio 0, so the ratio from before is kept.
    if (result.ratio != 0)
        m_resultRatio = result.ratio;
    // The result's own pixel width, in twips, over the box width becomes the new view scale.
    fitView(float(W * forms::twipsPerPixel), result.box.width);
    // Copies the ratio mode at crop time, so a later change of list entry does not change what
    // save writes.
    m_cropRatioMode = m_ratioMode;
    return result.box;
}
