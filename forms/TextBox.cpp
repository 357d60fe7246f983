#include "forms/TextBox.h"

#include "forms/InputCodes.h"

#include <QKeyEvent>

namespace forms {

TextBox::TextBox(QWidget* parent) : QLineEdit(parent), Control(this)
{
    QObject::connect(this, &QLineEdit::textChanged, this, [this] {
        if (Change)
            Change();
    });
}

void TextBox::Alignment(int alignment)
{
    setAlignment(alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
}

void TextBox::keyPressEvent(QKeyEvent* event)
{
    // Navigation keys type nothing and never reach KeyPress.
    int16_t keyAscii = keyAsciiOf(*event);
    if (keyAscii == 0 || !KeyPress) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int16_t typed = keyAscii;
    try {
        KeyPress(keyAscii);
    } catch (...) {
        keyAscii = 0;
    }
    if (keyAscii == 0) {
        event->accept();
        return;
    }
    if (keyAscii == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The handler replaced the character: the box takes the one it left.
    if (keyAscii >= 32)
        insert(QString(QChar(char16_t(keyAscii))));
    event->accept();
}

} // namespace forms
