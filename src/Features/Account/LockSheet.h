#pragma once
// The sheet a guest sees when a unit needs a free account: what an account gives, and the way
// to register or sign in. Its account buttons close it and, 0.3 s later, ask the coordinator
// for the sign-in presentation on that page.

#include <memory>
#include <string>

#include "App/Coordinator/Navigation.h"
#include "Features/Account/AccountDialog.h"
#include "Foundation/Scheduler.h"

class QLabel;

namespace app {
class AppCoordinator;
}
namespace designsystem {
class BigButton;
}

namespace features::account {

class LockSheet : public AccountDialog {
    Q_OBJECT

public:
    static constexpr double kOpenDelayMs = 300;

    LockSheet(app::AppCoordinator &app, std::string unit,
              std::shared_ptr<foundation::Scheduler> scheduler, QWidget *parent = nullptr);

    const std::string &unit() const { return unit_; }
    QLabel *heading() const { return heading_; }
    designsystem::BigButton *registerButton() const { return register_; }
    designsystem::BigButton *signInButton() const { return signIn_; }

    // Closes this sheet and asks for the sign-in presentation on `page` after the delay.
    void open(app::AuthPage page);
    using AccountDialog::open;

protected:
    void refresh() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    app::AppCoordinator &app_;
    std::string unit_;
    std::shared_ptr<foundation::Scheduler> scheduler_;
    QLabel *symbol_;
    QLabel *heading_;
    std::vector<QLabel *> checks_;
    designsystem::BigButton *register_;
    designsystem::BigButton *signIn_;
};

} // namespace features::account
