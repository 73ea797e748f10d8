#pragma once
// Turns SIGTERM and SIGINT into a Qt signal on the main thread (through a self-pipe), so that a
// terminated program still ends through its guarded quit.

#include <QObject>

class QSocketNotifier;

namespace program {

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminate();

private:
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace program
