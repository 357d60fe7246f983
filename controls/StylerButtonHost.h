#pragma once
// What the hosting window gives the button besides its surface: ambient values, the
// property-changed notification, message boxes, the hover timer and the cursor queries.

#include "controls/ButtonFont.h"
#include "platform/wintypes.h"

#include <memory>
#include <string>

class StylerButtonHost {
public:
    virtual ~StylerButtonHost() = default;

    virtual bool UserMode() const = 0;                 // run mode, as against a designer
    virtual std::string DisplayName() const = 0;
    virtual std::shared_ptr<ButtonFont> Font() const = 0;
    virtual std::string ExecutableName() const = 0;    // without extension

    virtual void PropertyChanged(const std::string& name) = 0;
    virtual int MsgBox(const std::string& prompt, int buttons, const std::string& title) = 0;

    virtual void startTimer(int intervalMilliseconds) = 0;
    virtual void stopTimer() = 0;

    // GetCursorPos, then whether WindowFromPoint at that point is the control's own window.
    virtual winstub::POINT cursorPos() = 0;
    virtual bool isOwnWindowAt(const winstub::POINT& point) = 0;
};
