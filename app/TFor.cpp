/*
 * Builds the fixed-size information window: a wrapped notice set on load, a line naming the
 * product, and a clickable download link. The link shows the hand pointer while the mouse is over
 * it, and the form restores the default pointer elsewhere. Clicking the link hands the address to
 * the shell.
 */
#include "app/TFor.h"

#include "assets/ApplicationIcon.h"
#include "assets/PointerPictures.h"
#include "forms/Services.h"

#include <QPixmap>

namespace {
constexpr const char* productName = "《Snipwell 照片工坊》";
constexpr int minimisedWithFocus = 2;
} // namespace

TFor::TFor(QWidget* parent) : forms::Form(parent)
{
    setObjectName("TFor");
    Caption(" Fotorra");
    Icon(QIcon(QPixmap::fromImage(ApplicationIcon::picture(32))));
    Move(0, 0, 5535, 2865);
    BorderStyle(forms::vbFixedSingle);
    MaxButton(false);
    const forms::StdFont font = forms::interfaceFont();
    Label1 = new forms::Label(this);
    Label1->Font(font);
    Label1->WordWrap(true);
    Label1->BackStyle(forms::vbTransparent);
    Label1->Move(510, 270, 4590, 1035);
    Label2 = new forms::Label(this);
    Label2->Font(font);
    Label2->AutoSize(true);
    Label2->BackStyle(forms::vbTransparent);
    Label2->Caption(std::string(productName) + "下载地址：");
    Label2->Move(825, 1755);
    Label3 = new forms::Label(this);
    forms::StdFont linkFont = font;
    linkFont.Size = 10.5;
    Label3->Font(linkFont);
    Label3->AutoSize(true);
    Label3->BackStyle(forms::vbTransparent);
    Label3->ForeColor(0xFF0000);
    Label3->Caption(downloadAddress);
    Label3->Move(930, 2070);

    // The hand picture's hot spot becomes the custom pointer's click point.
    const PointerPictures::Pointer hand = PointerPictures::hand();
    Label3->MouseIcon(QPixmap::fromImage(hand.image), hand.hotSpot.x(), hand.hotSpot.y());
    Label3->MouseMove = [this](int16_t, int16_t, float, float) { Label3->MousePointer(forms::vbCustom); };
    // Moving over the form itself puts the default pointer back, so the hand shows only above the
    // link.
    MouseMove = [this](int16_t, int16_t, float, float) { MousePointer(forms::vbDefault); };
    Label3->Click = [this] { Label3_Click(); };
    Load = [this] {
        Label1->Caption(std::string("  本Snipwell只提供照片的裁剪和保存输出,尚未提供排版打印模块,以上的功能您可以终身免费使用,") +
                        std::string(16, ' ') + productName +
                        "附带的裁剪模块具有排版打印输出功能,这部分功能也完全开放试用。");
    };
    centreOnScreen();
}

// The link runs explorer.exe with the download address as its argument and asks for a minimised
// window that has the focus.
void TFor::Label3_Click()
{
    // A failure to start the browser is not reported.
    forms::Services::current().shell(std::string("explorer.exe ") + downloadAddress + " ", minimisedWithFocus);
}
