#pragma once
// The exact crop size window: the crop's width (and for the free ratio its height) in pixels of
// the photo; OK checks it against the photo's size and applies it to the frame.

#include "app/CommandButton.h"
#include "forms/Form.h"
#include "forms/Frame.h"
#include "forms/Label.h"
#include "forms/TextBox.h"

class CropModel;
class PSFor;

class SleFor : public forms::Form {
public:
    explicit SleFor(PSFor& owner);
    ~SleFor() override;

    void Sok_Click();

    forms::Frame* Frame1;
    forms::Label* Label1;
    forms::TextBox* Tww;
    forms::Label* Label2;
    forms::TextBox* Thh;
    CommandButton* Sok;
    CommandButton* Scl;

private:
    void Tww_Change();
    void Thh_Change();

    PSFor& m_owner;
    const CropModel& m_model;
};
