// The loopback listener against local programs that do not behave like a browser: half-sent
// requests, floods of idle connections, a process out of descriptors.
#include "HQXAuthKit/LoopbackRedirectListener.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using hqxauthkit::LoopbackRedirectListener;

namespace {

constexpr char kPath[] = "/cb";

// Builds a listener that is already listening. The last argument decides which return is the
// awaited one: here only a query of exactly "state=s".
std::unique_ptr<LoopbackRedirectListener> listener() {
    auto l = std::make_unique<LoopbackRedirectListener>(
        kPath, "<p>ok</p>", [](const QUrl &url) { return url.query() == "state=s"; });
    EXPECT_TRUE(l->listen());
    return l;
}

// Returns once the kernel has completed the connection; the listener may not have accepted it yet.
// Tests that depend on that wait for `waiting()` as well.
std::unique_ptr<QTcpSocket> connectTo(const LoopbackRedirectListener &l) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, l.redirectURI().port());
    EXPECT_TRUE(socket->waitForConnected(5000)) << socket->errorString().toStdString();
    return socket;
}

// Sends a GET of `target` and returns the status line of the answer; empty when none came.
QByteArray get(const LoopbackRedirectListener &l, const QByteArray &target) {
    auto socket = connectTo(l);
    socket->write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    testsupport::waitUntil(
        [&] {
            // The answer may arrive in pieces, so they are gathered until the first line end.
            answer += socket->readAll();
            return answer.contains("\r\n");
        },
        10000);
    // Without a line end indexOf gives -1, and left(-1) is an empty array.
    return answer.left(answer.indexOf("\r\n"));
}

TEST(LoopbackRedirectListener, OnlyTheAwaitedReturnEndsTheWait) {
    auto l = listener();
    QSignalSpy returned(l.get(), &LoopbackRedirectListener::redirected);
    EXPECT_EQ(get(*l, "/cb?state=guess"), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(get(*l, "/cb"), "HTTP/1.1 400 Bad Request");
    // The path is judged before the query: even with the right state another path gets 404, while
    // 400 means the right path with a query that was not awaited.
    EXPECT_EQ(get(*l, "/other?state=s"), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(returned.count(), 0);
    EXPECT_TRUE(l->isListening());
    EXPECT_EQ(get(*l, "/cb?state=s"), "HTTP/1.1 200 OK");
    ASSERT_EQ(returned.count(), 1);
    EXPECT_EQ(returned.at(0).at(0).toUrl().query(), "state=s");
    // The listener stops by itself after the awaited return, so a second one could not raise the
    // signal again.
    EXPECT_FALSE(l->isListening());
}

TEST(LoopbackRedirectListener, AHalfSentRequestIsDroppedAfterTheHeadTimeout) {
    auto l = listener();
    l->setHeadTimeout(300);
    auto slow = connectTo(*l);
    // The query would be the awaited one, but the request line is not finished, so it must not
    // count as a return.
    slow->write("GET /cb?state=s HT");
    // Makes sure the connection was accepted and is being timed before its closing is awaited.
    ASSERT_TRUE(testsupport::waitUntil([&] { return l->waiting() == 1; }));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return slow->state() == QAbstractSocket::UnconnectedState; }, 10000));
    EXPECT_EQ(l->waiting(), 0);
    EXPECT_EQ(get(*l, "/cb?state=s"), "HTTP/1.1 200 OK");
}

TEST(LoopbackRedirectListener, IdleConnectionsAreCappedAndTheReturnIsServed) {
    auto l = listener();
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    const int extra = 10;
    // Ten more than may wait at once, all silent, opened one after the other so that their age
    // follows their index.
    for (int i = 0; i < LoopbackRedirectListener::kMaxWaiting + extra; ++i)
        idle.push_back(connectTo(*l));
    // Each connection past the cap pushed out the one that had waited longest.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            // Counts the clients that saw their connection closed. Exactly `extra` must be, since
            // one more would mean that a connection within the cap was dropped.
            int closed = 0;
            for (const auto &s : idle)
                closed += s->state() == QAbstractSocket::UnconnectedState;
            return closed == extra;
        },
        10000));
    for (int i = 0; i < extra; ++i)
        EXPECT_EQ(idle[std::size_t(i)]->state(), QAbstractSocket::UnconnectedState) << i;
    EXPECT_EQ(l->waiting(), LoopbackRedirectListener::kMaxWaiting);
    // With the cap reached, a new connection is still let in and served rather than turned away.
    EXPECT_EQ(get(*l, "/cb?state=s"), "HTTP/1.1 200 OK");
}

// A burst of connections, each with its whole request sent before the listener has accepted
// any: more than may wait at once, yet every one is answered, none reset.
TEST(LoopbackRedirectListener, EveryWholeRequestOfAFloodIsAnswered) {
    auto l = listener();
    const quint16 port = l->redirectURI().port();
    // Below the listen backlog, so that every connect completes before any accept.
    constexpr int kBurst = 40, kBursts = 3;
    // Written by the thread alone and read only after join, so it needs no lock; `done` is polled
    // while the thread runs and is therefore atomic.
    std::vector<std::string> answers;
    std::atomic<bool> done = false;
    // The blocking socket calls run in a thread of their own, because the listener needs this
    // thread's event loop to accept and answer. The thread uses plain sockets and a copied port
    // and touches no Qt object.
    std::thread flood([&] {
        for (int b = 0; b < kBursts; ++b) {
            std::vector<int> fds;
            for (int i = 0; i < kBurst; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(port);
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
                    answers.push_back("(no connection)");
                    if (fd >= 0)
                        ::close(fd);
                    continue;
                }
                const std::string request =
                    "GET /other" + std::to_string(i) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                // MSG_NOSIGNAL turns writing to a closed connection into an error return;
                // otherwise SIGPIPE could end the whole test program.
                if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
                    ssize_t(request.size()))
                    answers.push_back("(not sent)");
                fds.push_back(fd);
            }
            for (const int fd : fds) {
                // Bounds each read to 10 seconds, so an answer that never comes ends as "(failed)"
                // instead of blocking the thread.
                timeval limit{10, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                std::string answer;
                char buffer[512];
                ssize_t n = 0;
                // Reads until the other side closes, which recv reports as 0.
                while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                    answer.append(buffer, std::size_t(n));
                if (n < 0)
                    answer += errno == ECONNRESET ? "(reset)" : "(failed)";
                // Cuts the answer to its status line. Without a line end find gives npos and the
                // whole text stays, so a lone "(reset)" is kept for the comparison.
                answers.push_back(answer.substr(0, answer.find("\r\n")));
                ::close(fd);
            }
        }
        done = true;
    });
    const bool finished = testsupport::waitUntil([&] { return done.load(); }, 60000);
    // Joined before any assertion can leave the test: destroying a thread that is still joinable
    // ends the program.
    flood.join();
    ASSERT_TRUE(finished);
    ASSERT_EQ(answers.size(), std::size_t(kBurst * kBursts));
    for (std::size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], "HTTP/1.1 404 Not Found") << "request " << i;
    EXPECT_EQ(l->waiting(), 0);
    EXPECT_EQ(get(*l, "/cb?state=s"), "HTTP/1.1 200 OK");
    // The answered connections are freed before the next test counts descriptors.
    l.reset();
    testsupport::settle();
}

// Lowers the soft limit of open files for one test and fills the table up.
class DescriptorsFilled {
public:
    DescriptorsFilled() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        // Lists the descriptors now open. The System filter is needed because links to sockets and
        // pipes point to no real file and would otherwise be left out.
        const auto open =
            QDir("/proc/self/fd")
                .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::AllEntries | QDir::Hidden);
        rlimit lower = saved_;
        // Leaves room for about 64 more, so that filling the table is quick: with 30 open the
        // limit becomes 94. The minimum keeps a limit that is already lower from being raised.
        lower.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, rlim_t(open.size()) + 64);
        setrlimit(RLIMIT_NOFILE, &lower);
        fill();
    }
    ~DescriptorsFilled() {
        release();
        setrlimit(RLIMIT_NOFILE, &saved_);
    }
    // Opens files until one fails, which happens once the table is full. Calling it again after
    // release takes up whatever is free at that moment.
    void fill() {
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            fds_.push_back(fd);
        }
    }
    // Closes up to `count` descriptors, the latest first; by default it closes all of them.
    void release(std::size_t count = SIZE_MAX) {
        while (count-- > 0 && !fds_.empty()) {
            ::close(fds_.back());
            fds_.pop_back();
        }
    }

private:
    rlimit saved_{};
    std::vector<int> fds_;
};

TEST(LoopbackRedirectListener, AcceptingResumesOnceDescriptorsAreFree) {
    auto l = listener();
    // Declared outside the block, so its connection is still open when the descriptors are freed.
    std::unique_ptr<QTcpSocket> browser;
    {
        DescriptorsFilled filled;
        // One descriptor for the browser's side; the kernel completes its connection, but the
        // listener finds none left to accept it with.
        filled.release(1);
        browser = connectTo(*l);
        // Takes up any descriptor still free after the browser's socket got its own, so that
        // accepting has to fail.
        filled.fill();
        browser->write("GET /cb?state=s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // Waiting for a recorded failure proves that the listener really ran out before the block
        // ends and the table is emptied.
        ASSERT_TRUE(testsupport::waitUntil([&] { return l->acceptFailures() > 0; }, 10000));
    }
    QByteArray answer;
    // No new connection is made after the shortage, so the listener has to come back to the
    // pending one by itself. The request sent earlier is still held by the kernel and is answered
    // then.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            answer += browser->readAll();
            return answer.contains("\r\n");
        },
        10000));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.toStdString();
}

TEST(LoopbackRedirectListener, GoingAwayWithConnectionsOpenFreesThem) {
    // Answered and waiting connections outlive or die with the listener without a fault.
    auto l = listener();
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 5; ++i)
        idle.push_back(connectTo(*l));
    ASSERT_TRUE(testsupport::waitUntil([&] { return l->waiting() == 5; }));
    auto answered = connectTo(*l);
    answered->write("GET /nowhere HTTP/1.1\r\n\r\n");
    // The count stays at 5 although a sixth connection was made: once answered, a connection no
    // longer counts as waiting.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return l->waiting() == 5 && answered->bytesAvailable() > 0; }));
    l.reset();
    // The clients notice the closing only through the event loop, so all five are polled until
    // each is unconnected.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            for (const auto &s : idle)
                if (s->state() != QAbstractSocket::UnconnectedState)
                    return false;
            return true;
        },
        10000));
}

} // namespace
