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

    // Tells the canvas that `gone`, shown as `name`, is missing, and waits
    // until the toast shows the notice bound to its history entry.
    bool report_missing(const QString &gone, const QString &name, const QStringList &workspaces = {})
    {
        QVariantMap locations;
        locations.insert(QStringLiteral("primary_name"), name);
        if (!workspaces.isEmpty())
            locations.insert(QStringLiteral("workspaces"), workspaces);
        QVariantMap payload;
        payload.insert(QStringLiteral("locations"), locations);
        m_canvas->changes().file_notifier()->handle_sync_event(QStringLiteral("missing"), gone, QString(), payload);
        return test::run_events_until([&] { return toast().isVisible() && toast().current_event_id() != 0; });
    }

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
    ASSERT_TRUE(report_missing(gone, QStringLiteral("Quarterly <b>Report</b>"), {QStringLiteral("Work")}));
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
    ASSERT_TRUE(report_missing(gone, QStringLiteral("Report (old)")));

    const QString text = m_canvas->toasts().text();
    EXPECT_EQ(text.count(QChar(0x2068)), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("\u2068Report (old)\u2069"))) << text.toStdString();
    // The path the toast acts on carries no marks.
    EXPECT_EQ(toast().current_event_path(), gone);

    test::save_shot(toast().grab().toImage(),
                    QStringLiteral("toast-missing-ar-%1").arg(QString::fromLatin1(GetParam())));
}

// The longest German labels of the missing-item toast, as shown.
TEST_P(FileChangeToast, GermanShowsTheMissingItemToastWhole)
{
    ASSERT_TRUE(core::get_i18n()->set_language(QStringLiteral("de"), false));
    const auto back = qScopeGuard([] { core::get_i18n()->set_language(QStringLiteral("en"), false); });
    ui::follow_language_direction(core::get_i18n());

    const QString gone = m_dir + QStringLiteral("/Report (old).docx");
    ASSERT_TRUE(report_missing(gone, QStringLiteral("Report (old)")));
    EXPECT_EQ(test::action_buttons(toast()).size(), 4);

    test::save_shot(toast().grab().toImage(),
                    QStringLiteral("toast-missing-de-%1").arg(QString::fromLatin1(GetParam())));
}

// The toast's width is fixed: in every language each button of every kind
// of toast that has buttons shows its whole label inside the card, however
// long the translations run.
TEST_P(FileChangeToast, EveryButtonHoldsItsWholeLabelInEveryLanguage)
{
    const auto back = qScopeGuard([] {
        core::get_i18n()->set_language(QStringLiteral("en"), false);
        ui::follow_language_direction(core::get_i18n());
    });
    const QString old_path = m_dir + QStringLiteral("/Report.docx");
    const QString new_path = m_dir + QStringLiteral("/Archive/Report final.docx");
    const char *const languages[] = {"en", "de", "fr", "es", "sv", "tr", "ar", "hi", "zh"};
    const char *const kinds[] = {"missing",     "app_uninstalled",  "relink_offer",     "moved",
                                 "renamed",     "app_retargeted",   "app_auto_removed", "reconcile_summary"};
    for (const char *language : languages) {
        ASSERT_TRUE(core::get_i18n()->set_language(QString::fromLatin1(language), false)) << language;
        ui::follow_language_direction(core::get_i18n());
        for (const char *kind : kinds) {
            SCOPED_TRACE(std::string(language) + " " + kind);
            const QList<ui::desktop::ToastAction> actions = m_canvas->changes().file_notifier()->_build_actions_for_event(
                QString::fromLatin1(kind), old_path, new_path, {}, 1);
            ASSERT_FALSE(actions.isEmpty());
            // Persistent, so the trailing Close joins the row as well.
            ui::desktop::ShowToastOptions options;
            options.actions = actions;
            options.timeout_ms = 0;
            options.severity = QStringLiteral("warning");
            m_canvas->show_toast(QStringLiteral("Title"), QStringLiteral("Message"), options);
            ASSERT_TRUE(toast().isVisible());

            const int m = ui::desktop::KestruneToast::_SHADOW_MARGIN;
            const QRect card = toast().rect().adjusted(m, m, -m, -m);
            const QList<QPushButton *> buttons = test::action_buttons(toast());
            ASSERT_EQ(buttons.size(), actions.size() + 1);
            for (const QPushButton *button : buttons) {
                SCOPED_TRACE(button->text().toStdString());
                // The sheet's 12 px padding and 1 px border on either side.
                const int needed = button->fontMetrics().horizontalAdvance(button->text()) + 2 * (12 + 1);
                EXPECT_GE(button->width(), needed);
                EXPECT_TRUE(card.contains(button->geometry())) << button->x() << "," << button->y() << " "
                                                                << button->width() << "x" << button->height();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, FileChangeToast, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
