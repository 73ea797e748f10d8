#pragma once
// The sign-out sheet of the account panel: sign out here or everywhere, and optionally reset the
// progress on this computer. With the reset chosen, a final synchronisation that does not end
// well stops everything and the sheet stays open saying so, so that no unsent progress is lost.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace app {
class AppCoordinator;
}

namespace account {

class SignOutSheet : public QDialog {
    Q_OBJECT

public:
    // The choices start as they were left the last time.
    SignOutSheet(app::AppCoordinator &app, bool everywhere, bool wipe, QWidget *parent);

    bool everywhere() const;
    bool wipe() const;
    QCheckBox *everywhereBox() const { return everywhere_; }
    QCheckBox *wipeBox() const { return wipe_; }
    QPushButton *signOutButton() const { return signOut_; }
    QLabel *problem() const { return problem_; }

    // Runs the sign-out: synchronise, then sign out and reset as chosen; the sheet closes when
    // done. `finished` tells the panel.
    void run();

signals:
    void signedOut();

private:
    void signOutNow();

    app::AppCoordinator &app_;
    QCheckBox *everywhere_;
    QCheckBox *wipe_;
    QLabel *problem_;
    QPushButton *signOut_;
    bool running_ = false;
};

} // namespace account
