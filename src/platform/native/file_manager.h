#pragma once

// The desktop's file manager, asked over the session bus to show items
// selected (org.freedesktop.FileManager1.ShowItems). Reveal on the Linux
// desktop goes through it; tests put a recording stand-in in its place.

#include <QList>
#include <QStringList>

#include <memory>
#include <mutex>

namespace kestrune::platform::native {

class FileManagerApi
{
public:
    virtual ~FileManagerApi() = default;
    // Hands the items (file:// addresses) to the file manager without
    // waiting for it. False when no file manager is on the session bus or
    // the request could not be sent.
    virtual bool show_items(const QStringList &uris) = 0;
};

// The implementation in use (QtDBus); nullptr restores it.
std::shared_ptr<FileManagerApi> file_manager_api();
void set_file_manager_api(std::shared_ptr<FileManagerApi> api);

// Stand-in for tests: records each request and answers a scripted result.
class StandInFileManager final : public FileManagerApi
{
public:
    explicit StandInFileManager(bool answers = true)
        : m_answers(answers)
    {
    }

    void set_answers(bool answers)
    {
        const std::lock_guard lock(m_mutex);
        m_answers = answers;
    }
    QList<QStringList> requests() const
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }
    bool show_items(const QStringList &uris) override
    {
        const std::lock_guard lock(m_mutex);
        m_requests.append(uris);
        return m_answers;
    }

private:
    mutable std::mutex m_mutex;
    bool m_answers = true;
    QList<QStringList> m_requests;
};

} // namespace kestrune::platform::native
