#pragma once

// The folder window's checks of its entries' targets, made on a worker and
// kept per entry: the views show an entry's last answer at once (or, until
// its first one, what its texts tell), and every load asks again for all of
// the entries it shows, so a target that went or came back shows once its
// new answer is in. Answers come back in batches, so one slow target holds
// up only those after it.
//
// Nothing ever waits for a check: a newer request stops the older one at
// its next entry, and the workers belong to the application, which joins
// them when it goes. A window that closes while a target's look blocks
// closes at once.

#include "ui/dialogs/folder_window/folder_entry_checks.h"

#include <QHash>
#include <QObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrune::core {
struct FileRecord;
}

namespace kestrune::ui::dialogs {

class FolderEntryChecker : public QObject
{
    Q_OBJECT

public:
    using Check = std::function<EntryCheck(const core::FileRecord &record)>;

    explicit FolderEntryChecker(QObject *parent = nullptr);
    // Stops the checks under way; waits for none of them.
    ~FolderEntryChecker() override;

    // The entry a check belongs to: its target.
    static const QString &key_of(const core::FileRecord &record);

    // The latest answer for the entry, or what its texts tell until one
    // comes.
    EntryCheck shown(const core::FileRecord &record) const;

    // Checks the records on a worker, in their order, those answered before
    // too; the checks of an older request stop.
    void check(const QList<core::FileRecord> &records);
    // Checks of the latest request are still to come.
    bool pending() const { return m_request != nullptr; }
    // Stops the checks under way without a word; the answers stay.
    void stop();

    // What every checker made from now on asks of a target on its worker
    // (tests hold a check with it; an empty one puts the real one back).
    static void set_check(Check check);
    // Waits until no checker's worker runs (tests); false when the time
    // ran out.
    static bool wait_for_workers(int msecs);

Q_SIGNALS:
    // Answers came in: where in the latest request's records the entries
    // stand whose answer is new or differs from the one before.
    void checked(const QList<qsizetype> &positions);
    // Every answer of the latest request is in.
    void idle();

private:
    struct Request;
    struct Answer
    {
        qsizetype position = 0;
        QString key;
        EntryCheck check;
    };
    void take(const std::shared_ptr<Request> &request, const QList<Answer> &answers, bool last);

    QHash<QString, EntryCheck> m_answers;
    std::shared_ptr<Request> m_request;
};

} // namespace kestrune::ui::dialogs
