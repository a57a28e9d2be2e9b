#include "core/import_reader.h"

#include "core/backup_json.h"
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
}

ImportFileReader::~ImportFileReader()
{
    m_stop->store(true);
    m_pool->clear();
    m_pool->waitForDone();
}

void ImportFileReader::read(const QString &path, QObject *context, Done done, Prepare prepare)
{
    const quint64 ticket = m_next_ticket++;
    m_waiting.insert(ticket, Waiting{context, std::move(done)});
    m_pool->start(guard_entry(lcBackup(), "reading an import file", [this, ticket, path, stop = m_stop,
                                                                     prepare = std::move(prepare)] {
        auto result = std::make_shared<const ImportRead>(read_and_prepare(path, *stop, prepare));
        // The reader waits for this task before it goes, so it is there.
        if (!stop->load())
            Q_EMIT read_done(ticket, path, std::move(result));
    }));
}

void ImportFileReader::deliver(quint64 ticket, const QString &path, const std::shared_ptr<const ImportRead> &result)
{
    const Waiting waiting = m_waiting.take(ticket);
    if (waiting.context && waiting.done && result)
        waiting.done(path, *result);
}

} // namespace kestrune::core
