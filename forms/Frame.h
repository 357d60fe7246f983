#pragma once
// A frame: a container with a caption set into its etched border (or no border at all) and a
// background colour. Controls placed in it take its top-left as their origin.

#include "forms/Control.h"
#include "forms/StdFont.h"
#include "platform/wintypes.h"

#include <QWidget>

namespace forms {

class Frame : public QWidget, public Control {
public:
    explicit Frame(QWidget* parent = nullptr);

    void Caption(const std::string& text);
    std::string Caption() const { return m_caption; }
    void BackColor(winstub::COLORREF color);
    // 0 none, 1 the etched border with the caption.
    void BorderStyle(int style);
    void Font(const StdFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_caption;
    winstub::COLORREF m_backColor = 0xF0F0F0;
    int m_borderStyle = 1;
};

} // namespace forms
