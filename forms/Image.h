#pragma once
// An image control: a picture shown at its own size or stretched to the control, transparent
// where the picture is. Windowless: it lies below windowed siblings. Mouse positions are twips.

#include "forms/Control.h"

#include <QImage>
#include <QWidget>

namespace forms {

class Image : public QWidget, public Control {
public:
    explicit Image(QWidget* parent = nullptr);

    void Picture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }
    void Stretch(bool on);
    bool Stretch() const { return m_stretch; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    bool m_stretch = false;
};

} // namespace forms
