#pragma once

// A file change notifier on the engine fixture's real database, drawing on
// a shown recording canvas: the test sets whether the app is in front and
// reads the bell counts announced and the notifier's flight-log lines.

#include "core/engine/engine.h"
#include "core/sync/file_change_journal.h"
#include "support/worlds/engine_fixture.h"
#include "support/event_wait.h"
#include "support/logs/flight_log.h"
#include "support/doubles/recording_change_host.h"
#include "ui/desktop/changes/file_change_ui.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kestrune::test {

class NotifierStage : public EngineFixture
{
protected:
    NotifierStage()
        : m_notifier(m_db, &m_engine, &m_host)
    {
        m_notifier._set_app_state([this] { return m_state; });
        QObject::connect(&m_notifier, &ui::desktop::FileChangeNotifier::history_changed, &m_notifier,
                         [this](int count) { m_badges << count; });
        m_host.show();
    }

    // Newest first, open ones before settled ones.
    QList<core::FileChangeEvent> events() { return m_engine.list_file_change_events(100); }

    // A start-up summary's bookkeeping runs on the journal's worker: waits
    // until every one started has come back and been told.
    bool summariesHandled()
    {
        return run_events_until([this] { return m_notifier.journal()->summaries_pending() == 0; }, 20000);
    }

    // The notifier's flight-log lines since the stage was built, without
    // their category.
    QStringList eventLines() const
    {
        QStringList lines;
        for (const QString &line : m_log.lines()) {
            if (line.startsWith(QLatin1String("EVENT|file_change_")))
                lines << line.mid(6);
        }
        return lines;
    }

    Qt::ApplicationState m_state = Qt::ApplicationActive;
    kestrune::test::RecordingChangeHost m_host;
    ui::desktop::FileChangeNotifier m_notifier;
    QList<int> m_badges;
    FlightLogReader m_log;
};

} // namespace kestrune::test
