#pragma once
// The sign-in kit's attachment to the main window. The sheets themselves are the sheet host's
// (the kit's sheet, or the account sheet for a password change, while `showAuth` is set); this
// object holds the launch step, which runs when the window is first shown and again whenever
// the learner's onboarded flag changes (the previous run's outcome is then dropped):
//   - under a test host ("XCTestConfigurationFilePath"), nothing;
//   - otherwise the kit is configured (once per process);
//   - signed in: one refresh of the account's sign-in methods with the stored token;
//   - signed out and onboarded: the kit's silent passkey sign-in, never forced; a session from it
//     signs the coordinator in like any other;
//   - otherwise nothing.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "HQXAuthKit/AuthTransport.h"

class QWidget;

namespace app {
class AppCoordinator;
}
namespace hqxauthkit {
class AuthSheetStore;
}

namespace shell {

// What the launch step drives of the sign-in kit; the program's is its one store.
struct AuthLaunchKit {
    hqxauthkit::AuthSheetStore *store = nullptr;
    // Configures the store; a no-op after the first call.
    std::function<void()> configure;
    // The silent passkey sign-in (not forced): a session, or none.
    std::function<hqxauthkit::AuthFuture<std::optional<hqxauthkit::HQXAuthSession>>()>
        tryAutoPasskeySignIn;
};

class QuenwickAuthPopup : public QObject {
    Q_OBJECT

public:
    // A child of `window`, whose first show starts the launch step.
    QuenwickAuthPopup(AuthLaunchKit kit, std::shared_ptr<app::AppCoordinator> app, QWidget *window);

    // Runs the launch step now, dropping the outcome of a run still under way.
    void launch();
    // Runs of the launch step so far (those under a test host included).
    int runs() const { return runs_; }

signals:
    // A run of the launch step is over (at once when it had nothing to wait for).
    void launchFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followOnboarded();

    AuthLaunchKit kit_;
    std::weak_ptr<app::AppCoordinator> app_;
    QPointer<QWidget> window_;
    bool shown_ = false;
    bool onboarded_ = false;
    bool withAccount_ = false; // the last launch saw a stored session
    bool running_ = false;
    bool relaunched_ = false; // once, for the session the keyring gives after the window
    int runs_ = 0;
    // The current run's waits report to this; a new run replaces it, so an older run's outcome
    // lands nowhere.
    QPointer<QObject> run_;
};

} // namespace shell
