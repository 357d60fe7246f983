#pragma once
// A label: caption, auto-size, transparent or opaque background, word wrap, colours, font and an
// optional single border. Windowless: it lies below windowed siblings.

#include "forms/Control.h"
#include "forms/StdFont.h"
#include "platform/wintypes.h"

#include <QLabel>

namespace forms {

constexpr int vbTransparent = 0;
constexpr int vbOpaque = 1;

class Label : public QLabel, public Control {
public:
    explicit Label(QWidget* parent = nullptr);

    void Caption(const std::string& text);
    std::string Caption() const { return text().toStdString(); }
    // Grows or shrinks to the caption; with WordWrap only the height follows.
    void AutoSize(bool on);
    void WordWrap(bool on);
    void BackStyle(int style);
    void BackColor(winstub::COLORREF color);
    void ForeColor(winstub::COLORREF color);
    void Font(const StdFont& font);
    void BorderStyle(int style);
    // 0 left, 1 right, 2 centre.
    void Alignment(int alignment);

    void copyDesignFrom(const Label& original);

private:
    void fitToCaption();
    void updateStyle();

    bool m_autoSize = false;
    bool m_opaque = true;
    int m_borderStyle = 0;
    winstub::COLORREF m_backColor = 0xF0F0F0;
    winstub::COLORREF m_foreColor = 0;
    StdFont m_font;
};

} // namespace forms
