#pragma once
// The quality window of the save: a slider for the JPEG quality; OK goes on to the save.

#include "app/CommandButton.h"
#include "forms/Form.h"
#include "forms/Frame.h"
#include "forms/Label.h"
#include "forms/Slider.h"

class PSFor;

class SaForm : public forms::Form {
public:
    explicit SaForm(PSFor* owner);

    forms::Frame* Frame1;
    forms::Slider* SQ1;
    forms::Label* Lh;
    forms::Label* Label1;
    forms::Label* Label2;
    CommandButton* Sok;
    CommandButton* StylerButton1;

private:
    PSFor* m_owner;
};
