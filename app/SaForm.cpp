/*
 * Builds the JPEG quality window: a 10 to 100 slider in a frame, a label echoing its value, and OK
 * and cancel buttons. On load the slider starts at the shared SaveJPG::JpgQuality, each scroll
 * writes the value back through the label, and OK closes the window and asks the owner to save.
 */
#include "app/SaForm.h"

#include "app/GuardedHandler.h"
#include "app/NumberFormat.h"
#include "app/PSFor.h"
#include "app/SaveJPG.h"
#include "assets/ApplicationIcon.h"

#include <QPixmap>

namespace {

// Makes one transparent, auto-sized label in the interface font, placed by its top-left corner in
// the parent.
forms::Label* qualityLabel(QWidget* parent, float left, float top, const std::string& text)
{
    auto* label = new forms::Label(parent);
    label->AutoSize(true);
    label->BackStyle(forms::vbTransparent);
    label->Font(forms::interfaceFont());
    label->Caption(text);
    label->Move(left, top);
    return label;
}
} // namespace

SaForm::SaForm(PSFor* owner) : forms::Form(owner), m_owner(owner)
{
    setObjectName("SaForm");
    Caption("照片保存");
    Icon(QIcon(QPixmap::fromImage(ApplicationIcon::picture(32))));
    Move(0, 0, 5685, 3120);
    BorderStyle(forms::vbFixedSingle);
    MaxButton(false);
    Frame1 = new forms::Frame(this);
    Frame1->Move(60, 180, 5565, 1980);
    Frame1->Caption(" JPG文件质量");
    Frame1->BackColor(0xF0F0F0);
    SQ1 = new forms::Slider(Frame1);
    SQ1->Move(495, 885, 3960, 330);
    SQ1->Min(10);
    SQ1->Max(100);
    SQ1->SmallChange(1);
    SQ1->LargeChange(5);
    Lh = qualityLabel(Frame1, 4830, 975, "");
    Label1 = qualityLabel(Frame1, 600, 570, "低质量");
    Label2 = qualityLabel(Frame1, 3825, 570, "高质量");
    Sok = new CommandButton(this, {"Sok", 2955, 2430, 1140, 450, "确 定", 6, disabledCaptionGrey, true});
    StylerButton1 =
        new CommandButton(this, {"StylerButton1", 4350, 2430, 1140, 450, "取 消", 6, disabledCaptionGrey, true});

    Load = [this] {
        SQ1->Value(SaveJPG::JpgQuality);
        Lh->Caption(std::to_string(SaveJPG::JpgQuality));
    };
    // The quality is taken at once, whether the window is then confirmed or not.
    SQ1->Scroll = [this] {
        Lh->Caption(std::to_string(SQ1->Value()));
        // The quality is read back from the label's text: a slider at 75 gives the caption "75"
        // and a JpgQuality of 75.
        SaveJPG::JpgQuality = int32_t(NumberFormat::leadingNumber(Lh->Caption()));
    };
    Sok->ClickHandler = guardedHandler([this] {
        // The window is unloaded before the owner's save runs; with no owner the button only
        // closes it.
        Unload();
        if (m_owner)
            m_owner->SaveSy();
    });
    StylerButton1->ClickHandler = [this] { Unload(); };
    centreOnScreen();
}
