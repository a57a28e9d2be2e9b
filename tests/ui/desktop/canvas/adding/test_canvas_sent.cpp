// A path sent by another launch (--send-to-workspace) as the canvas takes
// it: the row is stored before the call returns, then only the one new
// icon is made; the icons already shown stay the same widgets, and a send
// to a workspace that is not shown changes nothing on the canvas.

#include "support/worlds/canvas_items_fixture.h"
#include "ui/desktop/canvas/items/icon_pool.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

class CanvasSent : public test::CanvasItemsFixture
{
protected:
    void SetUp() override
    {
        CanvasItemsFixture::SetUp();
        for (int i = 0; i < 20; ++i)
            add_file(QStringLiteral("shown %1.txt").arg(i));
        m_canvas->load_workspace_icons();
        for (Icon *icon : m_canvas->_icon_widgets())
            m_before << icon;
        m_other = *engine().create_workspace(QStringLiteral("Elsewhere")).id;
    }

    QString new_file(const QString &name)
    {
        const QString path = QDir(m_dir).filePath(name);
        test::writeFile(path, "y");
        return path;
    }

    // The icons shown before the send are still the same live widgets.
    void expect_kept() const
    {
        for (const QPointer<Icon> &icon : m_before) {
            ASSERT_FALSE(icon.isNull());
            EXPECT_TRUE(m_canvas->_icon_widgets().contains(icon.data()));
        }
    }

    QList<QPointer<Icon>> m_before;
    qint64 m_other = 0;
};

TEST_F(CanvasSent, IntoTheShownWorkspaceTheRowComesFirstThenOneNewIcon)
{
    const QString path = new_file(QStringLiteral("sent.txt"));

    const ui::desktop::OutsideItems::SentItem sent = m_canvas->outside_items().add_sent_item(m_workspace, path);
    ASSERT_TRUE(sent.item && sent.item->id);
    EXPECT_TRUE(sent.added);
    EXPECT_EQ(engine().get_desktop_items(m_workspace).size(), 21);
    EXPECT_EQ(icon_of(*sent.item->id), nullptr) << "the icon waits until the answer is out";

    QCoreApplication::processEvents();
    ASSERT_NE(icon_of(*sent.item->id), nullptr);
    EXPECT_EQ(m_canvas->icon_pool().items().size(), 21);
    EXPECT_EQ(m_canvas->_icon_widgets().size(), m_before.size() + 1);
    EXPECT_EQ(icon_of(*sent.item->id)->item().target_path, QDir(m_dir).canonicalPath() + QStringLiteral("/sent.txt"));
    expect_kept();
}

TEST_F(CanvasSent, IntoAWorkspaceNotShownNothingOnTheCanvasChanges)
{
    const ui::desktop::OutsideItems::SentItem sent =
        m_canvas->outside_items().add_sent_item(m_other, new_file(QStringLiteral("away.txt")));
    ASSERT_TRUE(sent.item);
    EXPECT_TRUE(sent.added);
    QCoreApplication::processEvents();

    EXPECT_EQ(engine().get_desktop_items(m_other).size(), 1);
    EXPECT_EQ(m_canvas->icon_pool().items().size(), 20);
    EXPECT_EQ(m_canvas->_icon_widgets().size(), m_before.size());
    expect_kept();
}

// Twice the same file (once through another spelling): the second send
// names the item already there and stores nothing.
TEST_F(CanvasSent, ATargetAlreadyThereIsNamedAndNotStoredAgain)
{
    const QString path = new_file(QStringLiteral("twice.txt"));
    const ui::desktop::OutsideItems::SentItem first = m_canvas->outside_items().add_sent_item(m_workspace, path);
    QCoreApplication::processEvents();
    const ui::desktop::OutsideItems::SentItem again =
        m_canvas->outside_items().add_sent_item(m_workspace, QDir(m_dir).filePath(QStringLiteral("./twice.txt")));
    QCoreApplication::processEvents();

    ASSERT_TRUE(first.item && again.item);
    EXPECT_FALSE(again.added);
    EXPECT_EQ(again.item->id, first.item->id);
    EXPECT_EQ(engine().get_desktop_items(m_workspace).size(), 21);
    EXPECT_EQ(m_canvas->icon_pool().items().size(), 21);
    EXPECT_EQ(m_canvas->_icon_widgets().size(), m_before.size() + 1);
}

// Switched away before the icon was made: the other workspace's canvas
// gets no icon of it.
TEST_F(CanvasSent, AnIconDueAfterASwitchIsNotMade)
{
    const ui::desktop::OutsideItems::SentItem sent =
        m_canvas->outside_items().add_sent_item(m_workspace, new_file(QStringLiteral("late.txt")));
    ASSERT_TRUE(sent.item && sent.item->id);
    m_canvas->switch_workspace(m_other);
    ASSERT_EQ(m_canvas->active_workspace().id, m_other);
    QCoreApplication::processEvents();
    EXPECT_EQ(icon_of(*sent.item->id), nullptr);
}

} // namespace
} // namespace kestrune
