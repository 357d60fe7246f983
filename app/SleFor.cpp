/*
 * Builds the exact crop size window, with width and height boxes that take only digit keys. Typing
 * a width fills the height from SaveJPG::FrameRatio. On load the height box is disabled for a
 * fixed ratio and enabled for the free one. OK rounds both values down and hands them to the
 * owner's Selin only when they fit the original photo.
 */
#include "app/SleFor.h"

#include "app/CropModel.h"
#include "app/FrameCatalogue.h"
#include "app/GuardedHandler.h"
#include "app/NumberFormat.h"
#include "app/PSFor.h"
#include "app/SaveJPG.h"
#include "forms/Services.h"

#include <cmath>

namespace {

// Keeps the whole part of the text's leading number, so "123.9" becomes "123".
std::string wholeNumberText(const std::string& text)
{
    return std::to_string(int64_t(std::floor(NumberFormat::leadingNumber(text))));
}
} // namespace

// The crop model is borrowed from the owner, so it must outlive this window.
SleFor::SleFor(PSFor& owner) : forms::Form(&owner), m_owner(owner), m_model(owner.cropModel())
{
    setObjectName("SleFor");
    Caption("");
    Move(0, 0, 5400, 2385);
    BorderStyle(forms::vbFixedSingle);
    MaxButton(false);
    Frame1 = new forms::Frame(this);
    Frame1->Move(120, 180, 5115, 1335);
    Frame1->Caption(" 指定裁剪尺寸(像素) ");
    Frame1->BackColor(0xF0F0F0);
    const forms::StdFont labelFont = forms::interfaceFont();
    const forms::StdFont boxFont = forms::interfaceFont(10.5);
    const auto label = [&](float left, float top, const char* text) {
        auto* result = new forms::Label(Frame1);
        result->AutoSize(true);
        result->BackStyle(forms::vbTransparent);
        result->Font(labelFont);
        result->Caption(text);
        result->Move(left, top);
        return result;
    };
    const auto box = [&](float left, float top) {
        auto* result = new forms::TextBox(Frame1);
        result->Move(left, top, 1365, 330);
        result->Alignment(2);
        result->Font(boxFont);
        return result;
    };
    Label1 = label(285, 675, "宽 度");
    Tww = box(810, 600);
    Label2 = label(2745, 675, "高 度");
    Thh = box(3285, 600);
    Sok = new CommandButton(this, {"Sok", 2670, 1710, 1110, 465, "确 定", 6, disabledCaptionGrey, true});
    Scl = new CommandButton(this, {"Scl", 3975, 1710, 1110, 465, "取 消", 6, disabledCaptionGrey, true});

    Tww->KeyPress = [this](int16_t& KeyAscii) { SaveJPG::DigitsOnlyKeyPress(KeyAscii, *Tww); };
    Thh->KeyPress = [this](int16_t& KeyAscii) { SaveJPG::DigitsOnlyKeyPress(KeyAscii, *Thh); };
    Tww->Change = [this] { Tww_Change(); };
    Thh->Change = [this] { Thh_Change(); };
    Sok->ClickHandler = guardedHandler([this] { Sok_Click(); });
    Scl->ClickHandler = [this] { Unload(); };
    Load = [this] {
        // The four fixed ratios give the height from the width; the free ratio takes both.
        const FrameCatalogue::Row* entry = m_model.listEntry();
        // A catalogue entry of any other kind, or no entry, leaves the box as it was.
        if (entry && entry->kind == FrameCatalogue::Kind::Ratio)
            Thh->Enabled(false);
        else if (entry && entry->kind == FrameCatalogue::Kind::FreeRatio)
            Thh->Enabled(true);
    };
    centreOnScreen();
}

SleFor::~SleFor() = default;

void SleFor::Thh_Change()
{
    if (Thh->Text() == "0")
        Thh->Text("");
}

void SleFor::Tww_Change()
{
    // Clearing the width also clears the height, and a width of "0" is erased.
    if (Tww->Text().empty())
        Thh->Text("");
    if (Tww->Text() == "0")
        Tww->Text("");
    if (!Tww->Text().empty()) {
        // The height follows the width at the chosen ratio, rounded down: a width of 300 at ratio
        // 1.5 gives "450".
        const double height = std::floor(NumberFormat::leadingNumber(Tww->Text()) * double(SaveJPG::FrameRatio));
        Thh->Text(std::to_string(int64_t(height)));
    }
}

void SleFor::Sok_Click()
{
    // Both boxes are rewritten as whole numbers before the checks, so the owner receives only
    // whole-number text.
    Tww->Text(wholeNumberText(Tww->Text()));
    Thh->Text(wholeNumberText(Thh->Text()));
    // A zero or empty size is refused without a message, and the window stays open.
    if (Tww->Text() == "0" || Tww->Text().empty())
        return;
    if (Thh->Text() == "0" || Thh->Text().empty())
        return;
    const double width = NumberFormat::leadingNumber(Tww->Text());
    const double height = NumberFormat::leadingNumber(Thh->Text());
    // Both sides must be no larger than the original's: a width of 4000 against an original 3000
    // shows the message instead.
    if (NumberFormat::leadingNumber(SaveJPG::OriginalWidth) >= width && double(SaveJPG::OriginalHeight) >= height) {
        m_owner.Selin(Tww->Text(), Thh->Text());
        Unload();
    } else {
        forms::MsgBox("指定的像素大于原图的像素", forms::vbExclamation);
    }
}
