#pragma once

// A real database with the companion window's platform object replaced by
// one that records what it is asked to open and reveal and hands every
// target the same plain icon, so cards look alike on every machine.

#include "core/index/smart_rules.h"
#include "platform/windows.h"
#include "ui/companion/companion_window.h"
#include "ui/companion/companion_window_cards.h"

#include "support/event_wait.h"
#include "support/worlds/folder_engine_fixture.h"

#include <QComboBox>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

namespace kestrune::test {

class CompanionPlatform final : public platform::WindowsIntegration
{
public:
    bool open_file(const QString &path) override
    {
        opened << path;
        return true;
    }
    bool reveal_in_explorer(const QString &path) override
    {
        revealed << path;
        return true;
    }
    QIcon get_icon_for_file(const QString &path) override
    {
        ++icon_lookups;
        QPixmap pixmap(44, 44);
        pixmap.fill(QColor(0x3B, 0x82, 0xF6));
        return QIcon(pixmap);
    }

    QStringList opened;
    QStringList revealed;
    int icon_lookups = 0;
};

class CompanionWorld : public FolderEngineFixture
{
protected:
    void SetUp() override
    {
        FolderEngineFixture::SetUp();
        m_win = std::make_shared<CompanionPlatform>();
    }

    // A folder of workspace `workspace` holding entries named `names`,
    // under ids from `first_id`, in that order.
    qint64 manual_folder(qint64 workspace, const QString &name, const QStringList &names, qint64 first_id)
    {
        const qint64 folder = *m_engine->create_virtual_folder(workspace, name).id;
        for (int i = 0; i < names.size(); ++i) {
            addIndexed(first_id + i, QStringLiteral("/data/") + names[i], names[i]);
            link(folder, first_id + i, i);
        }
        return folder;
    }

    qint64 smart_folder(qint64 workspace, const QString &name, const QString &extension)
    {
        const qint64 folder =
            *m_engine->create_virtual_folder(workspace, name, std::nullopt, core::FolderType::SMART).id;
        core::SmartViewRuleEngine(m_db).add_rule(folder, core::RuleField::EXTENSION, core::RuleOperator::EQUALS,
                                                 extension);
        return folder;
    }

    void activate(qint64 workspace) { m_engine->set_active_workspace(workspace); }

    std::unique_ptr<ui::VirtualDesktopCompanionWindow> open_window()
    {
        auto window = std::make_unique<ui::VirtualDesktopCompanionWindow>(m_db, nullptr, m_win);
        EXPECT_TRUE(wait_loaded(*window));
        return window;
    }

    static bool wait_loaded(ui::VirtualDesktopCompanionWindow &window)
    {
        return run_events_until([&] { return !window.loading(); });
    }

    // Shows the window and waits until the cards on screen are placed.
    static void show_cards(ui::VirtualDesktopCompanionWindow &window)
    {
        window.show();
        run_events_until([&] {
            if (window.loading() || window.placing_cards())
                return false;
            for (ui::DesktopFolderFence *fence : window.fences()) {
                if (fence->card_grid())
                    return fence->card_grid()->card_at(0) != nullptr;
            }
            return true;
        });
    }

    std::shared_ptr<CompanionPlatform> m_win;
};

} // namespace kestrune::test
