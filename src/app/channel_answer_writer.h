#pragma once

// The answers of one channel connection. They go out on its descriptor
// without waiting and never through the socket object: a socket object
// whose write finds the peer gone closes its descriptor at once, and every
// line the peer sent before it went that the system still held would go
// with it, never to be read. What the system does not take at once waits
// here, in order, and goes out as soon as the descriptor takes more.

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace kestrune::app {

class ChannelAnswerWriter : public QObject
{
public:
    // `fd` stays its owner's: written only while the owner keeps it open
    // (see write()), never closed here.
    ChannelAnswerWriter(int fd, QObject *parent);
    ~ChannelAnswerWriter() override;

    // Sends `answer` after every earlier one. Call it only while `fd` is
    // open. Once a write found the peer gone, answers are dropped.
    void write(const QByteArray &answer);

    // Bytes handed in that the system has not taken yet.
    qsizetype waiting() const { return m_waiting.size(); }

private:
    void write_waiting(int fd);
    void wait_for_room();

    int m_fd;
    // A duplicate of `m_fd`, made when an answer has to wait: the owner may
    // close `m_fd` while answers still wait, and its number may then name
    // another file.
    int m_waitFd = -1;
    QSocketNotifier *m_room = nullptr;
    QByteArray m_waiting;
    bool m_gone = false;
};

} // namespace kestrune::app
