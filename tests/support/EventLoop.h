// Helpers for tests that run Qt's event loop: a process-wide QCoreApplication, and waiting for
// a QFuture by running the loop (never by sleeping).
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>

#include <functional>

namespace testsupport {

// Creates the QCoreApplication once per process, when none exists yet.
void ensureCoreApp();

// Runs the event loop until `future` finishes; returns its result or rethrows its exception.
template <typename T> T await(QFuture<T> future) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// Runs the event loop until `done` holds or `ms` have passed; returns `done()`.
bool waitUntil(const std::function<bool()> &done, int ms = 5000);

// Runs the event loop for `ms`, so that anything wrongly sent or scheduled would show.
void settle(int ms = 300);

// Runs every layout that new sizes ask for, down nested widgets, before geometry is read.
inline void settleLayouts() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

} // namespace testsupport
