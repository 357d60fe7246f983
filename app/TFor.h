#pragma once
// The information window behind the print button: this tool has no layout printing; a link leads
// to the fuller product's download page.

#include "forms/Form.h"
#include "forms/Label.h"

class TFor : public forms::Form {
public:
    static constexpr const char* downloadAddress = "https://example.com/snipwell/download";

    explicit TFor(QWidget* parent = nullptr);

    void Label3_Click();

    forms::Label* Label1;
    forms::Label* Label2;
    forms::Label* Label3;
};
