#include "core/sharing/import_reader.h"

#include "core/sharing/backup_json.h"
#include "core/sharing/work_watch.h"
#include "base/entry_guard.h"

#include <QThreadPool>

namespace kestrune::core {

namespace {

// The read and the caller's step after it. Either one that throws leaves a
// refused read, still handed back: whoever waits for it (a busy window, a
// progress box) must hear the end, and must not take the document apart a
// second time on the GUI thread.
ImportRead read_and_prepare(const QString &path, const std::atomic_bool &stop, const ImportFileReader::Prepare &prepare)
{
    ImportRead read;
    QString error;
    try {
        read = read_import_file(path, &stop);
        if (read.document && prepare && !stop.load())
            prepare(path, read);
        return read;
    } catch (const std::exception &thrown) {
        error = QString::fromUtf8(thrown.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    read.document.reset();
    read.prepared.reset();
    read.failure = ImportRead::Failure::Unreadable;
    read.error = error;
    return read;
}

} // namespace

ImportFileReader::ImportFileReader(QObject *parent)
    : QObject(parent)
    , m_pool(std::make_unique<QThreadPool>())
    , m_stop(std::make_shared<std::atomic_bool>(false))
{
    qRegisterMetaType<std::shared_ptr<const ImportRead>>();
    m_pool->setObjectName(QStringLiteral("Kestrune-ImportReader"));
    // The user picks files one at a time.
    m_pool->setMaxThreadCount(1);
    connect(this, &ImportFileReader::read_done, this,
            guard_entry(lcBackup(), "taking an import file's reading",
                        [this](quint64 ticket, const QString &path, const std::shared_ptr<const ImportRead> &result) {
                            deliver(ticket, path, result);
                        }),
            Qt::QueuedConnection);
    connect(this, &ImportFileReader::read_progress, this,
            guard_entry(lcBackup(), "showing an import file's progress",
                        [this](quint64 ticket, int percent) { pass_progress(ticket, percent); }),
            Qt::QueuedConnection);
}

ImportFileReader::~ImportFileReader()
{
    // The steps after the reads look at their own watches.
    for (const Waiting &waiting : std::as_const(m_waiting))
        if (waiting.watch)
            waiting.watch->stop();
    m_stop->store(true);
    m_pool->clear();
    m_pool->waitForDone();
}

void ImportFileReader::read(const QString &path, QObject *context, Done done, Prepare prepare,
                            std::shared_ptr<WorkWatch> watch, Progress progress)
{
    const quint64 ticket = m_next_ticket++;
    // The listener runs on the worker, which this object joins before it goes.
    if (watch)
        watch->set_listener([this, ticket](int percent) { Q_EMIT read_progress(ticket, percent); });
    m_waiting.insert(ticket, Waiting{context, std::move(done), watch, std::move(progress)});
    // The read looks at the watch's stop when there is one: the reader
    // going away stops that too.
    const std::shared_ptr<const std::atomic_bool> stop =
        watch ? std::shared_ptr<const std::atomic_bool>(watch, &watch->stop_flag()) : m_stop;
    m_pool->start(guard_entry(lcBackup(), "reading an import file", [this, ticket, path, stop, leaving = m_stop,
                                                                     prepare = std::move(prepare)] {
        auto result = std::make_shared<const ImportRead>(read_and_prepare(path, *stop, prepare));
        // The reader waits for this task before it goes, so it is there.
        if (!leaving->load())
            Q_EMIT read_done(ticket, path, std::move(result));
    }));
}

void ImportFileReader::deliver(quint64 ticket, const QString &path, const std::shared_ptr<const ImportRead> &result)
{
    const Waiting waiting = m_waiting.take(ticket);
    if (waiting.watch && waiting.watch->stopped())
        return;
    if (waiting.context && waiting.done && result)
        waiting.done(path, *result);
}

void ImportFileReader::pass_progress(quint64 ticket, int percent)
{
    const auto found = m_waiting.constFind(ticket);
    if (found == m_waiting.constEnd() || !found->context || !found->progress || (found->watch && found->watch->stopped()))
        return;
    // A copy: the callback may start another read.
    const Progress progress = found->progress;
    progress(percent);
}

} // namespace kestrune::core
