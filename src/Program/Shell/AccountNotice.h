#pragma once
// The notice above the main window's pages when the desktop's keyring did not give the
// learner's stored session this time (its unlock dismissed, refused or failed, or no answer in
// time): the account was not opened now, the program asks again at the next start, and a button
// asks at once. On a desktop without a Secret Service it says that the service is missing, with no
// button. It leaves when the session comes in, the learner signs in or out, or closes it.

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace app {
class AppCoordinator;
}
namespace hqxthemekit {
class ThemeContext;
}

namespace shell {

class AccountNotice : public QWidget {
    Q_OBJECT

public:
    explicit AccountNotice(app::AppCoordinator &app, QWidget *parent = nullptr);

    QLabel *label() const { return label_; }
    QPushButton *askButton() const { return ask_; }
    QToolButton *dismissButton() const { return dismiss_; }

private:
    void follow();
    void restyle(const hqxthemekit::ThemeContext *context);

    app::AppCoordinator &app_;
    QLabel *label_;
    QPushButton *ask_;
    QToolButton *dismiss_;
    bool dismissed_ = false; // closed by the learner until the keyring is asked again
};

} // namespace shell
