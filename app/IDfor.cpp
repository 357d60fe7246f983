/*
 * Shows one of three example pictures, all stretched into the same rectangle. Three buttons each
 * call showOnly with their own number, and a close button unloads the window. Only the first
 * picture is visible at start.
 */
#include "app/IDfor.h"

#include "assets/CroppingExamples.h"

IDfor::IDfor(QWidget* parent) : forms::Form(parent)
{
    setObjectName("IDfor");
    Caption("");
    ControlBox(false);
    BorderStyle(forms::vbFixedSingle);
    MaxButton(false);
    BackColor(0xE0E0E0);
    Move(0, 0, 7125, 9525);
    Label1 = new forms::Label(this);
    Label1->BackStyle(forms::vbOpaque);
    Label1->BackColor(0x808080);
    Label1->Move(-60, -45, 7410, 660);
    constexpr int32_t sandDisabled = 0xBAC7C9;
    ID1com = new CommandButton(this, {"ID1com", 660, 135, 1335, 390, "普通寸照", 7, sandDisabled, true});
    ID2com = new CommandButton(this, {"ID2com", 2160, 135, 1335, 390, "二代证照", 7, sandDisabled, true});
    ID3com = new CommandButton(this, {"ID3com", 3660, 135, 1335, 390, "护照通行证", 7, sandDisabled, true});
    Ccom = new CommandButton(this, {"Ccom", 6165, 135, 825, 390, "关 闭", 6, disabledCaptionGrey, true});
    for (int i = 0; i < 3; ++i) {
        auto* image = new forms::Image(this);
        image->Stretch(true);
        image->Move(450, 750, 6165, 8625);
        image->Picture(CroppingExamples::picture(i + 1));
        image->Visible(i == 0);
        Images[size_t(i)] = image;
    }
    ID1com->ClickHandler = [this] { showOnly(1); };
    ID2com->ClickHandler = [this] { showOnly(2); };
    ID3com->ClickHandler = [this] { showOnly(3); };
    Ccom->ClickHandler = [this] { Unload(); };
    Activate = [this] { ID1com->SetFocus(); };
    centreOnScreen();
}

// example counts from 1, so showOnly(2) shows Images[1] and hides the other two; a number outside
// 1..3 hides all three.
void IDfor::showOnly(int example)
{
    for (int i = 0; i < 3; ++i)
        Images[size_t(i)]->Visible(i + 1 == example);
}
