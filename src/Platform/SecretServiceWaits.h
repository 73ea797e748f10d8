#pragma once
// The calls to the desktop's Secret Service still waiting for an answer. A Secret Service answers
// in milliseconds unless it waits on the learner: a call still open after `kDialogAfterMs` is
// taken to wait on the desktop's own dialog (a password to unlock the keyring, or to make one),
// so that the program can say in its window what it asked for and that it goes on meanwhile.
// Main thread only.

#include <QHash>
#include <QObject>
#include <QStringList>

namespace platform {

class SecretServiceWaits : public QObject {
    Q_OBJECT

public:
    static constexpr int kDialogAfterMs = 700;

    static SecretServiceWaits &shared();

    // A call for `service` starts; give the id to `end` once it is answered.
    quint64 begin(const QString &service);
    void end(quint64 id);

    // The services of the calls open for at least kDialogAfterMs, each once, in order of start.
    QStringList waiting() const;
    // Calls begun in this run.
    int calls() const { return calls_; }

signals:
    void waitingChanged();

private:
    struct Call {
        QString service;
        bool long_ = false;
    };
    QHash<quint64, Call> open_;
    quint64 next_ = 1;
    int calls_ = 0;
};

} // namespace platform
