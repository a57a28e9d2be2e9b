// A measured button keeps its hint per process: whatever shapes a button's
// size must reach its key, or a button changed in place, or another one
// under other sheets, would take a hint measured for something else.

#include "ui/widgets/measured_button.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::MeasuredButton;

// One step applied alike to the measured button, to the plain QPushButton it is compared with, and
// to each later twin.
struct ButtonChange
{
    const char *what;
    // True when the step changes the window and not the button. Such a step is not replayed on a
    // twin, which is a child of the same window and already gets its sheet.
    bool on_window;
    std::function<void(QWidget &window, QPushButton &button)> apply;
};

// The plain button is the yardstick, so no size is written down here. Steps are never undone: each
// hint is checked with all earlier changes in force, and the larger icon size, for one, needs the
// icon set before it.
TEST(MeasuredButton, HintFollowsEverythingThatShapesTheButton)
{
    // The icon step captures this pixmap by reference, so it has to outlive the list.
    QPixmap square(16, 16);
    square.fill(Qt::red);
    const std::vector<ButtonChange> changes{
        {"an emoji text", false, [](QWidget &, QPushButton &b) { b.setText(QStringLiteral("\U0001F5C2\uFE0F Icons")); }},
        {"the same text again", false, [](QWidget &, QPushButton &b) { b.setText(QStringLiteral("\U0001F5C2\uFE0F Icons")); }},
        {"a bold font", false, [](QWidget &, QPushButton &b) { QFont f = b.font(); f.setBold(true); b.setFont(f); }},
        {"the window's sheet", true, [](QWidget &w, QPushButton &) { w.setStyleSheet(QStringLiteral("QPushButton { padding: 6px 14px; font-size: 13px; }")); }},
        {"a sheet of its own", false, [](QWidget &, QPushButton &b) { b.setStyleSheet(QStringLiteral("border: 3px solid #2563EB; font-weight: 700;")); }},
        {"an icon", false, [&](QWidget &, QPushButton &b) { b.setIcon(QIcon(square)); }},
        {"a larger icon", false, [](QWidget &, QPushButton &b) { b.setIconSize(QSize(28, 28)); }},
        {"the default button", false, [](QWidget &, QPushButton &b) { b.setDefault(true); }},
        {"flat", false, [](QWidget &, QPushButton &b) { b.setFlat(true); }},
        {"a count in the text", false, [](QWidget &, QPushButton &b) { b.setText(QStringLiteral("\U0001F5D1\uFE0F Remove Selected (12)")); }},
        {"a minimum width", false, [](QWidget &, QPushButton &b) { b.setMinimumWidth(300); }},
    };
    QWidget measured_window;
    QWidget plain_window;
    auto *measured = new MeasuredButton(&measured_window);
    auto *plain = new QPushButton(&plain_window);
    // Holds pointers into the list above, which stay valid because that list is const and never
    // grows.
    std::vector<const ButtonChange *> button_changes;
    for (const ButtonChange &change : changes) {
        SCOPED_TRACE(change.what);
        change.apply(measured_window, *measured);
        change.apply(plain_window, *plain);
        EXPECT_EQ(measured->sizeHint(), plain->sizeHint());
        EXPECT_EQ(measured->minimumSizeHint(), plain->minimumSizeHint());
        // A second button like it, made now, finds the same hint.
        auto twin = std::make_unique<MeasuredButton>(&measured_window);
        // Replaying the earlier steps in their order brings the new twin to the state the
        // long-lived button reached by being changed in place.
        for (const ButtonChange *made : std::as_const(button_changes))
            made->apply(measured_window, *twin);
        if (!change.on_window) {
            change.apply(measured_window, *twin);
            button_changes.push_back(&change);
        }
        EXPECT_EQ(twin->sizeHint(), plain->sizeHint());
    }
}

} // namespace KESTRUNE_TEST_FILE
