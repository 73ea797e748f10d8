#pragma once
// The application's account sheet for e-mail and password accounts: sign-in and registration
// through the account service, the reset code and the new password through the sign-in kit's
// store, and the password change of the signed-in account (whose code is sent when the sheet is
// shown). A success hands the session to the coordinator and closes the sheet.

#include <QPointer>

#include <memory>
#include <optional>

#include "Features/Account/AccountDialog.h"
#include "Features/Account/AuthSheetModel.h"
#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {
class AppCoordinator;
}
namespace hqxauthkit {
class AuthSheetStore;
struct HQXAuthSession;
} // namespace hqxauthkit

namespace features::account {

// Signs the coordinator in with a session of the sign-in kit and refreshes the kit's methods
// for it.
void applySession(const hqxauthkit::HQXAuthSession &session, app::AppCoordinator &app,
                  hqxauthkit::AuthSheetStore &store);

class AuthSheet : public AccountDialog {
    Q_OBJECT

public:
    AuthSheet(app::AppCoordinator &app, hqxauthkit::AuthSheetStore &store, AuthPage page,
              foundation::Clock clock, std::shared_ptr<foundation::Scheduler> scheduler,
              QWidget *parent = nullptr);
    ~AuthSheet() override;

    AuthPage page() const { return page_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<QString> &info() const { return info_; }
    // A part by its object name ("email", "password", "code", "primary", "resend", ...).
    template <class W = QWidget> W *part(const QString &name) const { return findChild<W *>(name); }

    // The primary action of the page (the primary button and Return).
    void submit();
    // E-mails a reset code to the address as typed.
    void send();

protected:
    void showEvent(QShowEvent *event) override;
    void refresh() override;

private:
    void rebuild();
    void goTo(AuthPage page);
    void fail(const foundation::Error &error);
    void succeed();
    void scheduleTick();

    app::AppCoordinator &app_;
    hqxauthkit::AuthSheetStore &store_;
    foundation::Clock clock_;
    std::shared_ptr<foundation::Scheduler> scheduler_;
    std::unique_ptr<foundation::Scheduler::Handle> tick_;

    AuthPage page_;
    QString email_;
    QString password_;
    QString code_;
    bool consent_ = false;
    bool show_ = false;
    std::optional<QString> error_;
    std::optional<QString> info_;
    std::optional<double> sentAtMs_;
    double builtScale_ = 1;
    bool shown_ = false;

    QVBoxLayout *column_;
    QPointer<QWidget> body_;
    QLabel *title_ = nullptr;
    QLabel *sub_ = nullptr;
    IconLine *errorLine_ = nullptr;
    IconLine *infoLine_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *primary_ = nullptr;
    QPushButton *resend_ = nullptr;
};

} // namespace features::account
