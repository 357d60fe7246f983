#pragma once
// An image control: a picture shown at its own size or stretched to the control, transparent
// where the picture is. Windowless: it lies below windowed siblings. Mouse positions are twips.

#include "forms/Control.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace forms {

class Image : public QWidget, public Control {
public:
    // Draws the picture afresh at a size in pixels, as a vector picture is drawn: a stretched
    // control shows that drawing rather than the stored bitmap resampled, which loses every line
    // thinner than the shrink.
    using PictureDrawing = std::function<QImage(const QSize& pixels)>;

    explicit Image(QWidget* parent = nullptr);

    void Picture(const QImage& picture, PictureDrawing drawing = {});
    const QImage& Picture() const { return m_picture; }
    const PictureDrawing& Drawing() const { return m_drawing; }
    void Stretch(bool on);
    bool Stretch() const { return m_stretch; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& stretchedPicture(const QSize& pixels);

    QImage m_picture;
    PictureDrawing m_drawing;
    // The drawing at the size last shown; a frame is repainted far more often than resized.
    QImage m_drawn;
    bool m_stretch = false;
};

} // namespace forms
