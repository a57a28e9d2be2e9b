#include "ui/dialogs/folder_window/folder_entry_checker.h"

#include "base/entry_guard.h"
#include "base/models.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <atomic>
#include <utility>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcEntryChecker, "kestrune.ui.dialogs.folder_window")

// Answers go back when this many are ready, or when the oldest waits
// longer than this.
constexpr qsizetype kAnswersPerBatch = 64;
constexpr qint64 kLongestBatchWaitMs = 20;

// The workers of every folder window's checks, a child of the application,
// which joins them when it goes. Two, so a target that blocks one leaves
// the next window's checks a worker.
QThreadPool &check_workers()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setObjectName(QStringLiteral("Kestrune-FolderEntryChecks"));
        pool->setMaxThreadCount(2);
    }
    return *pool;
}

FolderEntryChecker::Check &check_slot()
{
    static FolderEntryChecker::Check check;
    return check;
}

} // namespace

struct FolderEntryChecker::Request
{
    std::atomic_bool stop{false};
};

FolderEntryChecker::FolderEntryChecker(QObject *parent)
    : QObject(parent)
{
}

FolderEntryChecker::~FolderEntryChecker()
{
    if (m_request)
        m_request->stop = true;
}

const QString &FolderEntryChecker::key_of(const core::FileRecord &record)
{
    // A folder holds a target once, with the kind it was linked as.
    return record.original_path;
}

EntryCheck FolderEntryChecker::shown(const core::FileRecord &record) const
{
    const auto found = m_answers.constFind(key_of(record));
    return found != m_answers.constEnd() ? *found : unchecked_entry(record);
}

void FolderEntryChecker::check(const QList<core::FileRecord> &records)
{
    stop();
    // Answers of entries gone from the folder are dropped once they are
    // as many as those it holds.
    if (m_answers.size() > records.size()) {
        QSet<QString> wanted;
        wanted.reserve(records.size());
        for (const core::FileRecord &record : records)
            wanted.insert(key_of(record));
        m_answers.removeIf([&wanted](const auto &answer) { return !wanted.contains(answer.key()); });
    }
    if (records.isEmpty()) {
        Q_EMIT idle();
        return;
    }
    auto request = std::make_shared<Request>();
    m_request = request;
    const Check check = check_slot() ? check_slot() : Check(&check_entry);
    check_workers().start([request, self = QPointer<FolderEntryChecker>(this), check, records]() mutable {
        QList<Answer> answers;
        QElapsedTimer waiting;
        const auto send = [&](bool last) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, request, answers = std::exchange(answers, {}), last] {
                    if (self)
                        core::guarded(lcEntryChecker(), "entry checks", [&] { self->take(request, answers, last); });
                },
                Qt::QueuedConnection);
        };
        for (qsizetype at = 0; at < records.size(); ++at) {
            if (request->stop)
                return;
            if (!answers.isEmpty() && (answers.size() >= kAnswersPerBatch || waiting.elapsed() >= kLongestBatchWaitMs))
                send(false);
            if (answers.isEmpty())
                waiting.start();
            const core::FileRecord &record = records.at(at);
            EntryCheck answer = unchecked_entry(record);
            core::guarded(lcEntryChecker(), "checking an entry", [&] { answer = check(record); });
            answers.append({at, key_of(record), std::move(answer)});
        }
        send(true);
    });
}

void FolderEntryChecker::take(const std::shared_ptr<Request> &request, const QList<Answer> &answers, bool last)
{
    // A request stopped by a newer one has nothing more to say.
    if (request != m_request)
        return;
    QList<qsizetype> changed;
    for (const Answer &answer : answers) {
        auto found = m_answers.find(answer.key);
        if (found != m_answers.end() && *found == answer.check)
            continue;
        m_answers.insert(answer.key, answer.check);
        changed << answer.position;
    }
    if (last)
        m_request.reset();
    const QPointer<FolderEntryChecker> self(this);
    if (!changed.isEmpty())
        Q_EMIT checked(changed);
    if (self && last)
        Q_EMIT idle();
}

void FolderEntryChecker::stop()
{
    if (m_request)
        m_request->stop = true;
    m_request.reset();
}

void FolderEntryChecker::set_check(Check check)
{
    check_slot() = std::move(check);
}

bool FolderEntryChecker::wait_for_workers(int msecs)
{
    return check_workers().waitForDone(msecs);
}

} // namespace kestrune::ui::dialogs
