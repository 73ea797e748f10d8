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
// Events are processed here rather than in a nested QEventLoop: once a test has asked the
// application to quit (a quit guard does), every later QEventLoop::exec returns at once.
template <typename T> T await(QFuture<T> future) {
    if (!future.isFinished()) {
        QFutureWatcher<T> watcher;
        bool finished = false;
        QObject::connect(&watcher, &QFutureWatcher<T>::finished, [&finished] { finished = true; });
        watcher.setFuture(future);
        // The watcher's report of the end is an event: it wakes the wait.
        while (!finished && !future.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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
