#pragma once

// The shell's known-folder service (SHGetKnownFolderPath): where the user's
// personal folders live, asked by their fixed identifiers. On this desktop
// the default implementation answers from the XDG user folders; tests put a
// stand-in in its place that answers what they set.

#include <QHash>
#include <QString>
#include <QUuid>

#include <memory>
#include <mutex>
#include <optional>

namespace kestrune::platform::native {

class KnownFoldersApi
{
public:
    virtual ~KnownFoldersApi() = default;
    // The folder's location; nothing when the service gives none.
    virtual std::optional<QString> folder_path(const QUuid &folder_id) = 0;
};

// The implementation in use; nullptr restores the default.
std::shared_ptr<KnownFoldersApi> known_folders_api();
void set_known_folders_api(std::shared_ptr<KnownFoldersApi> api);

// Stand-in for tests: answers the paths set for each identifier and counts
// the questions; an identifier without a path gets no answer.
class StandInKnownFolders final : public KnownFoldersApi
{
public:
    void set_path(const QUuid &folder_id, const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        m_paths.insert(folder_id, path);
    }
    int questions() const
    {
        const std::lock_guard lock(m_mutex);
        return m_questions;
    }
    std::optional<QString> folder_path(const QUuid &folder_id) override
    {
        const std::lock_guard lock(m_mutex);
        ++m_questions;
        const auto it = m_paths.constFind(folder_id);
        if (it == m_paths.constEnd())
            return std::nullopt;
        return *it;
    }

private:
    mutable std::mutex m_mutex;
    QHash<QUuid, QString> m_paths;
    int m_questions = 0;
};

} // namespace kestrune::platform::native
