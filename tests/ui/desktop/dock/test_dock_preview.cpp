// The dock preview of the settings window: a capsule in the previewed theme
// with the grip, the given workspaces (the first one active) and the add
// button, built fresh each time and deaf to the mouse.

#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/shared/dock_button_looks.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/dock_drag_handle.h"
#include "ui/desktop/dock/dock_preview.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/widgets/smooth_button.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>

#include <memory>
#include <ostream>
#include <string>

namespace KESTRUNE_TEST_FILE {

namespace {

using kestrune::core::Workspace;
using kestrune::ui::DockCapsuleFrame;
using kestrune::ui::DockDragHandle;
using kestrune::ui::DockWorkspaceButton;
using kestrune::ui::SmoothButton;
using kestrune::ui::build_dock_preview;

// Ids count up from 10 and names wrap round the list of five, so index 3 gives id 13 and "Games",
// and a sixth workspace would be "Work" again with id 15. The same count gives equal lists on each
// call, which lets a test build the expected list anew and compare by value.
QList<Workspace> workspaces(int count)
{
    const QStringList names{QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("R&D"),
                            QStringLiteral("Games"), QStringLiteral("Music")};
    QList<Workspace> list;
    for (int i = 0; i < count; ++i) {
        Workspace workspace;
        workspace.id = 10 + i;
        workspace.name = names[i % names.size()];
        workspace.icon = QStringLiteral("folder");
        list << workspace;
    }
    return list;
}

// The layout's widgets, left to right.
QList<QWidget *> row_of(DockCapsuleFrame &capsule)
{
    QList<QWidget *> row;
    // itemAt(i)->widget() is null for spacers and nested layouts. Those are skipped, so positions
    // in the returned row count widgets alone, not layout items.
    for (int i = 0; i < capsule.layout()->count(); ++i)
        if (QWidget *widget = capsule.layout()->itemAt(i)->widget())
            row << widget;
    return row;
}

// One case of the suite. The name becomes the suffix of the test's name, so GoogleTest needs it
// unique and made of letters, digits and underscores.
struct PreviewRow
{
    const char *name;
    const char *theme;
    bool icon_only;
    // Zero is a valid count: the row then holds the grip and the add button and nothing between
    // them.
    int workspaces;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of PreviewRow. Without it a failure would print the struct as raw bytes.
void PrintTo(const PreviewRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockPreview : public ::testing::TestWithParam<PreviewRow>
{
protected:
    // Runs after each row, so an active theme set during one case does not carry over into the
    // next.
    void TearDown() override { kestrune::ui::styles::set_active_theme(std::nullopt); }
};

TEST_P(DockPreview, HoldsTheGripTheWorkspacesWithTheFirstActiveAndTheAddButton)
{
    const PreviewRow &row = GetParam();
    // The builder returns a bare pointer that the test takes over. The check for a null parent
    // below belongs to this: a parent would be a second owner, deleting the capsule as its child.
    const std::unique_ptr<DockCapsuleFrame> capsule(
        build_dock_preview(QString::fromLatin1(row.theme), row.icon_only, workspaces(row.workspaces)));
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->parentWidget(), nullptr);
    // The key is kept as given, for the "aurora" row as well, instead of being replaced by the
    // name of another theme.
    EXPECT_EQ(capsule->theme_key(), QString::fromLatin1(row.theme));
    EXPECT_FALSE(capsule->live_backdrop());
    // Equal minimum and maximum fix the height, so no layout or resize can stretch the capsule.
    EXPECT_EQ(capsule->minimumHeight(), kestrune::ui::DOCK_BAR_HEIGHT);
    EXPECT_EQ(capsule->maximumHeight(), kestrune::ui::DOCK_BAR_HEIGHT);

    auto *layout = qobject_cast<QHBoxLayout *>(capsule->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(12, 6, 12, 6));
    EXPECT_EQ(layout->spacing(), 6);

    const QList<QWidget *> items = row_of(*capsule);
    // Three workspaces make five items: the grip at 0, the workspaces at 1 to 3 and the add button
    // at 4. This has to be an ASSERT, because the indexing with i + 1 below would run past the end
    // of a shorter row.
    ASSERT_EQ(items.size(), row.workspaces + 2);
    auto *handle = qobject_cast<DockDragHandle *>(items.front());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->maximumHeight(), 32);

    const QList<Workspace> given = workspaces(row.workspaces);
    for (int i = 0; i < row.workspaces; ++i) {
        auto *button = qobject_cast<DockWorkspaceButton *>(items[i + 1]);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->workspace(), given[i]);
        EXPECT_EQ(button->is_active(), i == 0) << i;
        EXPECT_EQ(button->icon_only(), row.icon_only) << i;
    }

    auto *add = qobject_cast<SmoothButton *>(items.back());
    ASSERT_NE(add, nullptr);
    // A cast to a base class succeeds for derived objects too, so the cast above alone would not
    // rule out a workspace button in the last place.
    EXPECT_EQ(qobject_cast<DockWorkspaceButton *>(add), nullptr);
    EXPECT_TRUE(add->text().isEmpty());
    EXPECT_FALSE(add->icon().isNull());
    EXPECT_EQ(add->iconSize(), QSize(16, 16));
    EXPECT_EQ(add->minimumSize(), QSize(32, 32));
    EXPECT_EQ(add->maximumSize(), QSize(32, 32));
    EXPECT_EQ(add->looks(), kestrune::ui::ADD_WORKSPACE_BUTTON_LOOK);
    EXPECT_DOUBLE_EQ(add->radius(), 7.0);
    EXPECT_FALSE(add->glass().has_value());
    EXPECT_TRUE(add->styleSheet().contains(QStringLiteral("padding: 0;")));
}

// No press, drag, context menu or tip of its own at any depth.
TEST_P(DockPreview, IsInertThroughout)
{
    const PreviewRow &row = GetParam();
    const std::unique_ptr<DockCapsuleFrame> capsule(
        build_dock_preview(QString::fromLatin1(row.theme), row.icon_only, workspaces(row.workspaces)));
    // findChildren searches all depths but leaves out the object it is called on, so the capsule
    // is added by hand to be checked with the rest.
    QList<QWidget *> all = capsule->findChildren<QWidget *>();
    all.prepend(capsule.get());
    for (QWidget *widget : all) {
        const char *what = widget->metaObject()->className();
        EXPECT_TRUE(widget->testAttribute(Qt::WA_TransparentForMouseEvents)) << what;
        EXPECT_EQ(widget->contextMenuPolicy(), Qt::NoContextMenu) << what;
        EXPECT_TRUE(widget->toolTip().isEmpty()) << what;
    }

    // Placed on a stage, every point of it belongs to the stage.
    QWidget stage;
    stage.resize(700, 80);
    capsule->setParent(&stage);
    // The capsule covers x 10 to 689 and y 10 to 57. The points below run along its middle, y 34,
    // in steps of 7 from x 12 to 684, so each of them lies within it.
    capsule->setGeometry(10, 10, 680, 48);
    for (int x = 12; x < 690; x += 7)
        EXPECT_EQ(stage.childAt(x, 34), nullptr) << x;
    // The stage is declared after the capsule and so destroyed first. Still its child, the capsule
    // would be deleted with it and then a second time by the unique_ptr.
    capsule->setParent(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rows, DockPreview,
                         ::testing::Values(PreviewRow{"empty_glass", "liquid_glass", false, 0},
                                           PreviewRow{"three_standard", "mica_dark", false, 3},
                                           PreviewRow{"five_icon_only", "oled_black", true, 5},
                                           PreviewRow{"one_unknown_theme", "aurora", false, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DockPreviewBuild, TwoCallsShareNothing)
{
    const std::unique_ptr<DockCapsuleFrame> first(build_dock_preview(QStringLiteral("mica_dark"), false, workspaces(2)));
    const std::unique_ptr<DockCapsuleFrame> second(build_dock_preview(QStringLiteral("mica_dark"), false, workspaces(2)));
    ASSERT_NE(first.get(), second.get());
    // Walks the whole tree of the first preview, so a widget shared at any depth would be found,
    // not just one in the top row.
    for (QWidget *child : first->findChildren<QWidget *>())
        EXPECT_FALSE(second->isAncestorOf(child));
    EXPECT_EQ(first->findChildren<DockWorkspaceButton *>().size(), 2);
    EXPECT_EQ(second->findChildren<DockWorkspaceButton *>().size(), 2);
}

// The glass preview paints its own glass: it never has a live backdrop.
TEST(DockPreviewBuild, PaintsItsThemeItself)
{
    for (const QString &theme : {QStringLiteral("liquid_glass"), QStringLiteral("mica_dark")}) {
        const std::unique_ptr<DockCapsuleFrame> capsule(build_dock_preview(theme, false, workspaces(3)));
        // The capsule is never shown, so no window gives it a size; it takes its hinted width
        // here. The image adds 12 pixels on each side: 48 + 24 gives the height of 72.
        capsule->resize(capsule->sizeHint().width(), 48);
        QImage shot(capsule->width() + 24, 72, QImage::Format_ARGB32_Premultiplied);
        {
            // The inner block ends this painter before render() below opens its own on the same
            // image, since a paint device takes one painter at a time. The opaque gradient also
            // fills the whole image, whose pixels are undefined until then.
            QPainter painter(&shot);
            QLinearGradient wall(0, 0, shot.width(), shot.height());
            wall.setColorAt(0.0, QColor(0x1E, 0x3A, 0x8A));
            wall.setColorAt(1.0, QColor(0x0F, 0x76, 0x6E));
            painter.fillRect(shot.rect(), wall);
        }
        // QImage shares its data until one copy is written to, so this keeps the bare wall while
        // render() changes shot.
        const QImage before = shot;
        // DrawChildren without DrawWindowBackground keeps Qt from filling the area behind the
        // capsule, so a changed pixel comes from what the widgets paint.
        capsule->render(&shot, QPoint(12, 12), QRegion(), QWidget::DrawChildren);
        // Samples the middle of the width at y 14, two pixels below the capsule's top edge at y
        // 12.
        EXPECT_NE(shot.pixelColor(12 + capsule->width() / 2, 14), before.pixelColor(12 + capsule->width() / 2, 14))
            << qPrintable(theme);
        // Pictures are written only when the variable names a directory; the outcome of the test
        // does not depend on the save.
        if (const QByteArray dir = qgetenv("KESTRUNE_SHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/preview_%1.png").arg(theme));
        }
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
