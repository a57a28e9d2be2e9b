// The dock's calls into the desktop it floats over, through a recording
// host: each of its desktop switches, its Win+D answer and its drops of
// files reaches the host and nothing else, and a host that is gone (or
// that the dock cannot watch) counts as none, so the dock falls back to
// its own answers instead of calling into freed memory.

#include "base/models.h"
#include "ui/desktop/dock/shared/dock_host.h"
#include "ui/desktop/dock/dock_stage.h"

#include <QObject>
#include <QSignalSpy>
#include <QStringList>

#include <memory>
#include <ostream>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::KestruneDock;

// Notes every call by name; its drops make one item per path.
class RecordingHost : public QObject, public ui::DockHost
{
public:
    bool copy_file_record_to_workspace(const core::FileRecord &, qint64 workspace_id) override
    {
        calls << QStringLiteral("copy %1").arg(workspace_id);
        return true;
    }
    QList<core::DesktopItem> add_external_items_to_workspace(qint64 workspace_id, const QStringList &paths,
                                                             bool) override
    {
        calls << QStringLiteral("add %1 %2").arg(workspace_id).arg(paths.join(QLatin1Char(',')));
        return QList<core::DesktopItem>(paths.size());
    }
    void show_toast(const QString &title, const QString &, const ui::desktop::ShowToastOptions &) override
    {
        calls << QStringLiteral("toast ") + title;
    }
    void restart_application() override { calls << QStringLiteral("restart"); }
    void switch_to_native_desktop() override { calls << QStringLiteral("native"); }
    void switch_to_virtual_desktop(std::optional<qint64>) override { calls << QStringLiteral("virtual"); }
    void _on_wind_hotkey_detected() override { calls << QStringLiteral("win+d"); }

    QStringList calls;
};

// The same calls, from a host that is no QObject.
class PlainHost : public ui::DockHost
{
public:
    bool copy_file_record_to_workspace(const core::FileRecord &, qint64) override { return false; }
    QList<core::DesktopItem> add_external_items_to_workspace(qint64, const QStringList &, bool) override
    {
        ADD_FAILURE() << "a host the dock cannot watch was called";
        return {};
    }
    void show_toast(const QString &, const QString &, const ui::desktop::ShowToastOptions &) override {}
    void restart_application() override {}
    void switch_to_native_desktop() override { ADD_FAILURE() << "a host the dock cannot watch was called"; }
    void switch_to_virtual_desktop(std::optional<qint64>) override {}
    void _on_wind_hotkey_detected() override {}
};

struct HostCallRow
{
    const char *name;
    void (*call)(KestruneDock &dock, qint64 workspace);
    // What the host notes ("%1" is the workspace's id).
    const char *noted;
};

void PrintTo(const HostCallRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockHostCalls : public test::DockStage, public ::testing::WithParamInterface<HostCallRow>
{
};

// The call reaches the host once and the dock asks nobody else: the
// desktop toggle, which the dock emits only without a host, stays silent.
TEST_P(DockHostCalls, ReachTheHostAndOnlyIt)
{
    const HostCallRow &row = GetParam();
    RecordingHost host;
    KestruneDock &d = dock();
    d.set_canvas(&host);
    ASSERT_EQ(d.canvas(), &host);
    QSignalSpy toggled(&d, &KestruneDock::toggle_virtual_desktop);

    row.call(d, m_home);

    EXPECT_EQ(host.calls, QStringList{QString::fromLatin1(row.noted).arg(m_home)});
    EXPECT_EQ(toggled.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DockHostCalls,
    ::testing::Values(
        HostCallRow{"to_native", [](KestruneDock &d, qint64) { d.switch_to_native_desktop(); }, "native"},
        HostCallRow{"to_virtual", [](KestruneDock &d, qint64) { d.switch_to_virtual_desktop(); }, "virtual"},
        HostCallRow{"win_d", [](KestruneDock &d, qint64) { d._on_wind_hotkey_detected(); }, "win+d"},
        HostCallRow{"add_files",
                    [](KestruneDock &d, qint64 ws) {
                        EXPECT_EQ(d.add_desktop_items_to_workspace(ws, {QStringLiteral("/a"), QStringLiteral("/b")}),
                                  2);
                    },
                    "add %1 /a,/b"}),
    [](const auto &info) { return std::string(info.param.name); });

class DockWithoutHost : public test::DockStage
{
};

// A host deleted before the dock is no host any more: the dock answers
// on its own (it records the switch and asks for it by signal).
TEST_F(DockWithoutHost, AHostThatWentIsNoneAndTheDockAnswersItself)
{
    auto host = std::make_unique<RecordingHost>();
    KestruneDock &d = dock();
    d.set_canvas(host.get());
    host.reset();
    QSignalSpy toggled(&d, &KestruneDock::toggle_virtual_desktop);

    EXPECT_EQ(d.canvas(), nullptr);
    d.switch_to_native_desktop();
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_FALSE(d.is_virtual_desktop_visible());
    EXPECT_EQ(d.add_desktop_items_to_workspace(m_home, {QStringLiteral("/a")}), 0);
}

// Without a QObject to watch the dock could not tell when the host goes,
// so it takes none rather than keep a pointer it cannot check.
TEST_F(DockWithoutHost, AHostThatIsNoQObjectIsNotTaken)
{
    PlainHost host;
    KestruneDock &d = dock();
    d.set_canvas(&host);
    QSignalSpy toggled(&d, &KestruneDock::toggle_virtual_desktop);

    EXPECT_EQ(d.canvas(), nullptr);
    d.switch_to_native_desktop();
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_EQ(d.add_desktop_items_to_workspace(m_home, {QStringLiteral("/a")}), 0);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
