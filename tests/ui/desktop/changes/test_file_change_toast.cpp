// A missing target's notice as the user meets it on a real canvas: the
// persistent warning toast with its three actions, bound to its history
// entry, in the roles the toast gives them. Linux reads the mac wording, so
// the trash button says "Trash".

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/text/i18n.h"
#include "support/event_wait.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "support/shots.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/styles/palette.h"
#include "ui/desktop/canvas/toast_probe.h"
#include "ui/desktop/session/desktop_session.h"
#include "ui/language_direction.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

namespace {

class FileChangeToast : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ui::styles::set_active_theme(QString::fromLatin1(GetParam()));
        m_screen.emplace(QSize(1920, 1050));
        m_dir = test::makeTempDir(QStringLiteral("file_change_toast"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        // The canvas is in front however the test machine's focus lies.
        m_canvas->changes().file_notifier()->_set_app_state([] { return Qt::ApplicationActive; });
    }

    void TearDown() override
    {
        m_canvas.reset();
        m_screen.reset();
        ui::styles::set_active_theme(std::nullopt);
    }

    ui::desktop::KestruneToast &toast() const { return *m_canvas->toasts().widget(); }

    std::vector<std::pair<std::string, std::string>> row() const
    {
        std::vector<std::pair<std::string, std::string>> buttons;
        for (const QPushButton *button : test::action_buttons(toast()))
            buttons.emplace_back(button->text().toStdString(), button->property("toastRole").toString().toStdString());
        return buttons;
    }

    std::optional<test::ScopedCanvasScreen> m_screen;
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
};

TEST_P(FileChangeToast, AMissingTargetStaysAsAWarningWithItsThreeActions)
{
    const QString gone = m_dir + QStringLiteral("/Quarterly <b>Report</b>.docx");
    QVariantMap locations;
    locations.insert(QStringLiteral("primary_name"), QStringLiteral("Quarterly <b>Report</b>"));
    locations.insert(QStringLiteral("workspaces"), QStringList{QStringLiteral("Work")});
    QVariantMap payload;
    payload.insert(QStringLiteral("locations"), locations);

    m_canvas->changes().file_notifier()->handle_sync_event(QStringLiteral("missing"), gone, QString(), payload);
    // Until the toast shows the notice, bound to its history entry.
    ASSERT_TRUE(test::run_events_until([&] { return toast().isVisible() && toast().current_event_id() != 0; }));
    EXPECT_EQ(toast().severity(), QStringLiteral("warning"));
    EXPECT_NE(toast().current_event_id(), 0);
    EXPECT_EQ(toast().current_event_path(), gone);
    EXPECT_EQ(m_canvas->toasts().text(),
              QStringLiteral("Item Missing\nQuarterly <b>Report</b> was deleted or moved and can't be found."));
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Locate…", "primary"}, {"Remove icon", "danger"}, {"Open Trash", "secondary"}, {"Close", "secondary"}};
    EXPECT_EQ(row(), expected);

    test::save_shot(toast().grab().toImage(), QStringLiteral("toast-missing-%1").arg(QString::fromLatin1(GetParam())));
}

// In Arabic the Latin file name sits between Arabic words: isolated, it
// stays whole and the sentence around it keeps its order.
TEST_P(FileChangeToast, ArabicKeepsALatinFileNameWhole)
{
    ASSERT_TRUE(core::get_i18n()->set_language(QStringLiteral("ar"), false));
    const auto back = qScopeGuard([] { core::get_i18n()->set_language(QStringLiteral("en"), false); });
    // As the program does at its start.
    ui::follow_language_direction(core::get_i18n());
    ASSERT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);

    const QString gone = m_dir + QStringLiteral("/Report (old).docx");
    QVariantMap locations;
    locations.insert(QStringLiteral("primary_name"), QStringLiteral("Report (old)"));
    QVariantMap payload;
    payload.insert(QStringLiteral("locations"), locations);
    m_canvas->changes().file_notifier()->handle_sync_event(QStringLiteral("missing"), gone, QString(), payload);
    ASSERT_TRUE(test::run_events_until([&] { return toast().isVisible() && toast().current_event_id() != 0; }));

    const QString text = m_canvas->toasts().text();
    EXPECT_EQ(text.count(QChar(0x2068)), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("\u2068Report (old)\u2069"))) << text.toStdString();
    // The path the toast acts on carries no marks.
    EXPECT_EQ(toast().current_event_path(), gone);

    test::save_shot(toast().grab().toImage(),
                    QStringLiteral("toast-missing-ar-%1").arg(QString::fromLatin1(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Themes, FileChangeToast, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
