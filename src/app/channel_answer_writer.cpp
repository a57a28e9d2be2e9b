/*
 * Sends channel answers without blocking and keeps, in order, what the system does not take.
 * write() appends to one buffer, and write_waiting() removes from its front what went out. If
 * bytes remain, wait_for_room() has a notifier call write_waiting() until the buffer is empty. A
 * peer found gone empties the buffer for good.
 */
#include "app/channel_answer_writer.h"

#include "base/entry_guard.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

Q_LOGGING_CATEGORY(lcChannelAnswers, "kestrune.app.single_instance")

namespace kestrune::app {

namespace {

// Sends what `fd` takes right now: the count of bytes sent, or -1 when the
// peer is gone.
qsizetype send_now(int fd, const QByteArray &bytes)
{
    // With 100 bytes waiting and room for 60, the second send gives EAGAIN and the result is 60.
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that could end the
    // program.
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        else
            return -1;
    }
    return sent;
}

} // namespace

ChannelAnswerWriter::ChannelAnswerWriter(int fd, QObject *parent)
    : QObject(parent)
    , m_fd(fd)
{
}

ChannelAnswerWriter::~ChannelAnswerWriter()
{
    // The notifier goes before the descriptor it watches is closed.
    if (m_waitFd >= 0) {
        delete m_room;
        ::close(m_waitFd);
    }
}

void ChannelAnswerWriter::write(const QByteArray &answer)
{
    if (m_gone)
        return;
    m_waiting.append(answer);
    if (m_room && m_room->isEnabled())
        return; // goes out after those that wait
    write_waiting(m_waitFd >= 0 ? m_waitFd : m_fd);
    if (!m_waiting.isEmpty())
        wait_for_room();
}

void ChannelAnswerWriter::write_waiting(int fd)
{
    const qsizetype sent = send_now(fd, m_waiting);
    if (sent < 0) {
        m_gone = true;
        m_waiting.clear();
        return;
    }
    m_waiting.remove(0, sent);
}

void ChannelAnswerWriter::wait_for_room()
{
    if (!m_room) {
        m_waitFd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (m_waitFd < 0) {
            qCWarning(lcChannelAnswers) << "No file handle left to wait on a channel peer; its answers are dropped";
            m_waiting.clear();
            return;
        }
        m_room = new QSocketNotifier(qintptr(m_waitFd), QSocketNotifier::Write, this);
        connect(m_room, &QSocketNotifier::activated, this,
                core::guard_entry(lcChannelAnswers(), "writing channel answers", [this] {
                    write_waiting(m_waitFd);
                    // A write notifier keeps firing while there is room, so left enabled with
                    // nothing to send it would spin the event loop.
                    if (m_waiting.isEmpty())
                        m_room->setEnabled(false);
                }));
    }
    m_room->setEnabled(true);
}

} // namespace kestrune::app
