#pragma once
// Turns SIGTERM and SIGINT into a Qt signal on the main thread (through a self-pipe), so that a
// terminated program still ends through its guarded quit. The handlers go in first thing
// (`install`); a signal that comes before the object exists waits in the pipe and is told as
// soon as the event loop runs.

#include <QObject>

class QSocketNotifier;

namespace program {

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Catches the two signals into the pipe; once until `uninstall`. False without a pipe (the
    // signals then keep their default action).
    static bool install();
    // The default actions again, and the pipe closed.
    static void uninstall();

signals:
    void terminate();

private:
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace program
