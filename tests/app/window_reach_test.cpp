// A click lands on whatever widget is on top at its place, so every control a user must press
// has to be the topmost widget at its centre: asked of the real widget tree of the shown window.

#include "AppFixture.h"

#include "app/Hform.h"
#include "app/IDfor.h"
#include "app/PSForLayout.h"
#include "app/SaForm.h"
#include "app/SleFor.h"
#include "app/TFor.h"
#include "forms/ListBox.h"
#include "forms/Slider.h"
#include "forms/TextBox.h"

#include <QTest>

#include <memory>

namespace {

std::string describe(const QWidget* widget)
{
    if (!widget)
        return "nothing";
    const QString name = widget->objectName().isEmpty() ? QString(widget->metaObject()->className())
                                                        : widget->objectName();
    const QRect place = widget->geometry();
    return name.toStdString() + " at " + std::to_string(place.x()) + "," + std::to_string(place.y()) + " " +
           std::to_string(place.width()) + "x" + std::to_string(place.height());
}

// Everything of a window that takes input: its buttons, lists, text boxes and sliders.
std::vector<QWidget*> inputControls(QWidget& window)
{
    std::vector<QWidget*> controls;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (dynamic_cast<StylerButton*>(child) || dynamic_cast<forms::ListBox*>(child) ||
            dynamic_cast<forms::TextBox*>(child) || dynamic_cast<forms::Slider*>(child))
            controls.push_back(child);
    }
    return controls;
}

// Checks each target that is shown and returns how many were checked.
int expectReachable(QWidget& window, const std::vector<QWidget*>& targets)
{
    int checked = 0;
    for (QWidget* target : targets) {
        if (!target->isVisibleTo(&window))
            continue;
        ++checked;
        QWidget* hit = window.childAt(target->mapTo(&window, target->rect().center()));
        EXPECT_TRUE(hit == target || target->isAncestorOf(hit))
            << window.objectName().toStdString() << ": a click at the centre of " << describe(target)
            << " reaches " << describe(hit);
    }
    return checked;
}

template <class Window>
void expectDialogReachable(std::unique_ptr<Window> dialog, std::vector<QWidget*> extras, int expected)
{
    dialog->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    std::vector<QWidget*> targets = inputControls(*dialog);
    targets.insert(targets.end(), extras.begin(), extras.end());
    EXPECT_EQ(expectReachable(*dialog, targets), expected) << dialog->objectName().toStdString();
}

} // namespace

// A row whose kind and member disagree would leave the member empty.
TEST_F(AppTest, EveryNamedRowOfTheLayoutIsKeptWhereTheWindowLooksForIt)
{
    for (const PSForLayout::Row& row : PSForLayout::rows()) {
        const QWidget* kept = std::visit(
            [this](auto slot) -> const QWidget* {
                using Slot = decltype(slot);
                if constexpr (std::is_same_v<Slot, std::monostate>)
                    return nullptr;
                else if constexpr (std::is_same_v<Slot, PSForLayout::PanelLabel>)
                    return ((*window).*slot.labels)[slot.index];
                else if constexpr (requires { ((*window).*slot).front(); })
                    return ((*window).*slot).front();
                else
                    return (*window).*slot;
            },
            row.member);
        if (std::holds_alternative<std::monostate>(row.member))
            continue;
        ASSERT_NE(kept, nullptr) << row.name;
        EXPECT_EQ(kept->objectName().toStdString(), row.name);
    }
}

TEST_F(AppTest, EveryControlOfTheMainWindowTakesAClickAtItsCentre)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    std::vector<QWidget*> targets = inputControls(*window);
    // The thumbnails of the first page.
    targets.insert(targets.end(), window->Picv.begin() + 1, window->Picv.begin() + 7);
    EXPECT_EQ(expectReachable(*window, targets), 14 + 1 + 6);

    // With a photo shown and a ratio frame selected: the frame and its eight handles too.
    ASSERT_TRUE(blockPhoto(600, 400).save(QString::fromStdString(photoPath("a.png")), "PNG"));
    importPhotos({"a.png"});
    window->Picv_Click(1);
    selectRowAndFrame(26);
    ASSERT_TRUE(window->Selcom->Enabled());
    targets.push_back(window->L);
    targets.insert(targets.end(), window->Node.begin(), window->Node.end());
    EXPECT_EQ(expectReachable(*window, targets), 14 + 1 + 6 + 1 + 8);
}

TEST_F(AppTest, EveryControlOfTheDialogsTakesAClickAtItsCentre)
{
    auto sizes = std::make_unique<Hform>(window.get());
    expectDialogReachable(std::move(sizes), {}, 1);
    auto examples = std::make_unique<IDfor>(window.get());
    expectDialogReachable(std::move(examples), {}, 4);
    auto quality = std::make_unique<SaForm>(window.get());
    expectDialogReachable(std::move(quality), {}, 3);
    auto size = std::make_unique<SleFor>(*window);
    expectDialogReachable(std::move(size), {}, 4);
    auto information = std::make_unique<TFor>(window.get());
    QWidget* link = information->Label3;
    expectDialogReachable(std::move(information), {link}, 1);
}
