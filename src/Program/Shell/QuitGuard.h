#pragma once
// The one way the program ends normally. Every quit (Ctrl+Q, the tray's "Thoát", the last window
// closed, the language relaunch, the end of the desktop session, SIGTERM) comes here: a half-done
// round is saved (after asking the learner, except at the session's end and on a signal), and the
// event loop ends at once, never waiting for the store: the coordinator's last writes follow once
// the window is gone (`AppCoordinator::closeStore`, before the lock is let go), and what the store
// still refuses then is kept in a side file. While the store refuses writes, a quit the learner
// asks for asks first. The close guard of the
// main window asks the same way before the window closes.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "App/AppServices/RoundResults.h"

namespace app {
class AppCoordinator;
}

namespace shell {

class QuitGuard : public QObject {
    Q_OBJECT

public:
    enum class Reason { user, lastWindow, relaunch, sessionEnd, signal };
    // Shows the alert for a pending round with the title and the action button; true when the
    // learner chose the action.
    using Confirm = std::function<bool(const appservices::Pending &, const QString &title,
                                       const QString &action)>;

    explicit QuitGuard(std::weak_ptr<app::AppCoordinator> app, QObject *parent = nullptr);

    // Quits unless the learner chooses to stay; false when the program keeps running.
    bool quit(Reason reason);
    // Whether the window may close: asks about a pending round and saves it when confirmed.
    bool confirmClose();
    // A quit is under way (the event loop is ending).
    bool quitting() const { return quitting_; }

    // Shows the alert for progress the store does not take now, with its title and text; true
    // when the learner chose to quit anyway.
    using ConfirmUnsaved = std::function<bool(const QString &title, const QString &text)>;

    // Replaces the modal alert (tests).
    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }
    void setConfirmUnsaved(ConfirmUnsaved confirm) { confirmUnsaved_ = std::move(confirm); }
    static bool alertUnsaved(const QString &title, const QString &text);
    // How many turns the store has not taken, and why.
    static QString unsavedWarning(const app::AppCoordinator &app);
    // The program's modal alert: "Ở lại" (the default) and the action, marked destructive.
    static bool alert(const appservices::Pending &pending, const QString &title,
                      const QString &action);
    // "Đã làm %lld/%lld cụm. Tiến độ đã học vẫn được lưu."
    static QString warning(const appservices::Pending &pending);

signals:
    // The event loop was asked to end.
    void quitRequested(Reason reason);

private:
    std::weak_ptr<app::AppCoordinator> app_;
    Confirm confirm_ = &QuitGuard::alert;
    ConfirmUnsaved confirmUnsaved_ = &QuitGuard::alertUnsaved;
    bool quitting_ = false;
    bool asking_ = false;
};

} // namespace shell
