#pragma once
// A later copy of the program started on the same data folder hands its launch arguments to the
// running one over a local socket beside the instance lock, and ends; the running copy raises its
// window and follows them. The running copy listens from the moment it holds the lock; what
// arrives before its window can follow waits until `deliver` is called.

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace program {

class LaunchHandoff : public QObject {
    Q_OBJECT

public:
    // Listens on `socketPath` (a socket left there by a copy that is gone is replaced: the
    // caller holds the lock).
    explicit LaunchHandoff(const QString &socketPath, QObject *parent = nullptr);
    ~LaunchHandoff() override;
    bool listening() const;

    // From now on `arrived` is emitted, first for every launch that came before.
    void deliver();

    // Hands `arguments` (without the program's name) to the copy listening on `socketPath` and
    // waits up to `timeoutMs` for it to take them; false when no copy took them.
    static bool handOver(const QString &socketPath, const QStringList &arguments,
                         int timeoutMs = 5000);

signals:
    // A later copy was started with `arguments`.
    void arrived(const QStringList &arguments);

private:
    void take();
    void arrive(const QStringList &arguments);

    QLocalServer *server_;
    bool delivering_ = false;
    QList<QStringList> waiting_;
};

} // namespace program
