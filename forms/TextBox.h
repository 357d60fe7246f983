#pragma once
// A single-line text box: Text, Change on every real change (by code too, re-entrant), and
// KeyPress seeing each typed character and control code (Enter 13, Backspace 8, Esc 27,
// Ctrl+letter 1..26) before the box does; setting KeyAscii to 0 swallows the key.

#include "forms/Control.h"
#include "forms/StdFont.h"

#include <QLineEdit>

namespace forms {

class TextBox : public QLineEdit, public Control {
public:
    explicit TextBox(QWidget* parent = nullptr);

    std::string Text() const { return text().toStdString(); }
    void Text(const std::string& NewValue) { setText(QString::fromStdString(NewValue)); }
    // 0 left, 1 right, 2 centre.
    void Alignment(int alignment);
    void Font(const StdFont& font) { setFont(toQFont(font)); }

    std::function<void()> Change;
    std::function<void(int16_t& KeyAscii)> KeyPress;

    bool widgetHandlesMouse() const override { return true; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace forms
