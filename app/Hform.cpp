/*
 * Builds a fixed-border window holding one list of size reference rows. The constructor lays out
 * the window and the list, and leaves filling the list to the Load handler. That handler adds
 * every row of the table that rows() returns, in order, so the list and rows() always agree.
 */
#include "app/Hform.h"

#include "assets/ApplicationIcon.h"
#include "forms/DrawingSurface.h"

#include <QPixmap>

namespace {
// clang-format off
constexpr std::array<const char*, Hform::rowCount> sizeRows = {
    " ",
    " 1英寸  25mm×35mm",
    " 2英寸  35mm×49mm",
    " 3英寸  35mm×52mm",
    " ",
    " 港澳通行证  33mm×48mm ",
    " 中国护照    33mm×48mm",
    " 毕业生照    33mm×48mm ",
    " 结婚证照    60mm×45mm ",
    " ",
    " 第二代身份证  32mm×26mm   像素 358×441,分辩率 350(dpi)",
    " 居住证        32mm×26mm   像素 358×441,分辩率 350(dpi)",
    " ",
    " 驾照  22mm×32mm",
    " 车照  60mm×91mm",
    " ",
    " 赴美签证    50mm×50mm",
    " 日本签证    45mm×45mm",
    " 德国签证    35mm×45mm",
    " 德国护照    33mm×48mm",
    " 加拿大护照  50mm×70mm",
    " 加拿大签证  35mm×45mm",
    " 英国签证相  35mm×45mm",
    " 新加坡签证  33mm×48mm ",
    " ",
    " 常用单位换算:1英寸＝25.4毫米",
    " ",
    " 什么是dpi",
    " dpi是图片分辩率，通常是指图片显示的像素点,每平方英寸的点数",
    " 如：1寸证件相,以1英寸×1.5英寸,dpi(分辩率)为300,换算成像素=300×450,",
    " 像素值是以dpi值乘以英寸值换算得出的数值",
    " ",
};
// clang-format on
} // namespace

const std::array<const char*, Hform::rowCount>& Hform::rows()
{
    return sizeRows;
}

Hform::Hform(QWidget* parent) : forms::Form(parent)
{
    setObjectName("Hform");
    Caption("标准证件照片尺寸");
    Icon(QIcon(QPixmap::fromImage(ApplicationIcon::picture(32))));
    Move(0, 0, 9150, 5880);
    BorderStyle(forms::vbFixedSingle);
    MaxButton(false);
    List1 = new forms::ListBox(this);
    List1->Move(135, 120, 8880, 5550);
    List1->BackColor(forms::RGB(255, 255, 225));
    List1->ForeColor(0);
    List1->Font(forms::interfaceFont(12));
    // The rows are added on load rather than in the constructor; the single-space rows show as
    // blank lines between the groups.
    Load = [this] {
        for (const char* row : sizeRows)
            List1->AddItem(row);
    };
    // Centring comes after Move so that it uses the final window size.
    centreOnScreen();
}
