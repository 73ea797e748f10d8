// A server on 127.0.0.1 on a thread of its own, for tests of how much a client takes in while its
// main thread is busy, as a program's is at its start: it takes one request and holds the answer
// until `answerAndWait()`, which sends the status line and headers and then filler as fast as
// the connection takes it, and blocks the caller until the client has stopped taking bytes (its
// receive window stayed shut long enough for the system to probe it), hung up, or `ceiling`
// body bytes went. A client whose network thread reads on without limit while its main thread
// is held lets the server reach the ceiling; one that keeps to a read-ahead stops it after that
// and the socket buffers on the way (a few hundred KiB).
#pragma once

#include <QByteArray>
#include <QUrl>

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

namespace testsupport {

class FloodReply {
public:
    enum class End { none, stalled, hungUp, ceiling };

    // `announced` is sent as "content-length" when it is not negative.
    FloodReply(qint64 announced, qint64 ceiling);
    ~FloodReply();
    FloodReply(const FloodReply &) = delete;
    FloodReply &operator=(const FloodReply &) = delete;

    bool start();
    QUrl url(const QString &path) const;

    // Whether the request came in whole (its headers).
    bool requestSeen() const;
    // Answers, and returns once the client stopped taking bytes, hung up, or the ceiling was
    // reached; how it ended.
    End answerAndWait();
    // Body bytes the connection took.
    qint64 written() const;
    // Whether the client has hung up.
    bool hungUp() const;

private:
    void serve();
    void finish(End end);

    qint64 announced_;
    qint64 ceiling_;
    int listener_ = -1;
    int wake_[2] = {-1, -1}; // ends the thread
    quint16 port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool requestSeen_ = false;
    bool answer_ = false;
    bool hungUp_ = false;
    End end_ = End::none;
    qint64 written_ = 0;
};

inline void PrintTo(FloodReply::End end, std::ostream *os) {
    static const char *const names[] = {"none", "stalled", "hungUp", "ceiling"};
    *os << names[int(end)];
}

} // namespace testsupport
