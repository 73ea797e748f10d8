// A reply of 8 or 32 MB from a local server (on a thread of its own) taken through the capped
// reader, beside the same reply read whole once it finished. The server's thread is not counted.
//   main_cpu_ms    CPU the main thread spent from the request to the body in hand
//   longest_ms     the longest stretch of it at once (between two beats of a 1 ms timer)
#include "Foundation/ReplyBody.h"
#include "support/EventLoop.h"
#include "support/TestServer.h"

#include <benchmark/benchmark.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Server {
    QThread thread;
    QObject home;
    std::unique_ptr<testsupport::TestServer> server;
    QUrl url;

    explicit Server(qsizetype bytes) {
        home.moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(
            &home,
            [&] {
                server = std::make_unique<testsupport::TestServer>();
                server->start();
                const QByteArray body(bytes, 'x');
                server->route("GET", "/", [body](const testsupport::Request &) {
                    return testsupport::Reply{200, body};
                });
                url = server->url("/body");
            },
            Qt::BlockingQueuedConnection);
    }
    ~Server() {
        QMetaObject::invokeMethod(
            &home, [&] { server.reset(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

void ReplyBody(benchmark::State &state) {
    testsupport::ensureCoreApp();
    const qsizetype bytes = qsizetype(state.range(0)) << 20;
    const bool capped = state.range(1) != 0;
    Server server(bytes);
    QNetworkAccessManager network;
    double cpu = 0, longest = 0;
    for (auto _ : state) {
        double lastBeat = cpuMs();
        double stretch = 0;
        QTimer heart;
        heart.setTimerType(Qt::PreciseTimer);
        heart.setInterval(1);
        QObject::connect(&heart, &QTimer::timeout, [&] {
            const double at = cpuMs();
            stretch = std::max(stretch, at - lastBeat);
            lastBeat = at;
        });
        const double t0 = cpuMs();
        heart.start();
        QNetworkReply *reply = network.get(QNetworkRequest(server.url));
        std::shared_ptr<foundation::net::CappedBody> body;
        if (capped)
            body = foundation::net::capBody(reply, qint64(64) << 20);
        QByteArray got;
        testsupport::waitUntil([&] { return reply->isFinished(); }, 60'000);
        if (capped && body->complete(reply))
            got = body->take();
        else if (!capped)
            got = reply->readAll();
        heart.stop();
        cpu += cpuMs() - t0;
        longest = std::max(longest, stretch);
        delete reply;
        if (got.size() != bytes) {
            state.SkipWithError("the body did not come whole");
            return;
        }
    }
    state.counters["main_cpu_ms"] = cpu / double(state.iterations());
    state.counters["longest_ms"] = longest;
}
BENCHMARK(ReplyBody)
    ->ArgNames({"mb", "capped"})
    ->ArgsProduct({{8, 32}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
