/*
 * Runs the sign-in kit's launch step for a window and repeats it when the onboarded flag changes
 * or a stored session turns up late. Each launch records the state it saw, which later signals are
 * compared with to decide on another run. Its waits hang on a per-run object, so deleting that
 * object drops the older outcome. Whichever way a run ends by itself, it emits the finished
 * signal, which clears the running flag.
 */
#include "Program/Shell/QuenwickAuthPopup.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QWidget>

#include "App/AppServices/UILanguage.h"
#include "App/Coordinator/AppCoordinator.h"
#include "HQXAuthKit/AuthFutureWatch.h"
#include "HQXAuthKit/AuthSheetStore.h"
#include "Program/Shell/QuenwickAuthBridge.h"

namespace shell {

QuenwickAuthPopup::QuenwickAuthPopup(AuthLaunchKit kit, std::shared_ptr<app::AppCoordinator> app,
                                     QWidget *window)
    : QObject(window), kit_(std::move(kit)), app_(app), window_(window) {
    window->installEventFilter(this);
    connect(app.get(), &app::AppCoordinator::saveChanged, this,
            &QuenwickAuthPopup::followOnboarded);
    // The stored session comes from the keyring after the window is up: launch again for it.
    connect(app.get(), &app::AppCoordinator::accountChanged, this, [this] {
        const auto live = app_.lock();
        // Launches again only if the window was shown, no run is under way and the last launch saw
        // no account. The flag set here allows this once per object, so signing out and in later
        // does not repeat it.
        if (shown_ && !running_ && !withAccount_ && !relaunched_ && live && live->account()) {
            relaunched_ = true;
            launch();
        }
    });
    connect(this, &QuenwickAuthPopup::launchFinished, this, [this] { running_ = false; });
}

bool QuenwickAuthPopup::eventFilter(QObject *watched, QEvent *event) {
    if (!shown_ && watched == window_ && event->type() == QEvent::Show) {
        shown_ = true;
        window_->removeEventFilter(this);
        launch();
    }
    return QObject::eventFilter(watched, event);
}

void QuenwickAuthPopup::followOnboarded() {
    const auto app = app_.lock();
    // Saves change for many reasons, so the flag is compared with the one the last launch
    // recorded: false to true launches, and further saves with true do nothing.
    if (!shown_ || !app || app->save().onboarded == onboarded_)
        return;
    launch();
}

void QuenwickAuthPopup::launch() {
    const auto app = app_.lock();
    if (!app)
        return;
    ++runs_;
    onboarded_ = app->save().onboarded;
    withAccount_ = app->account().has_value();
    running_ = true;
    // Deleting the old run also deletes its child watcher, so its finished signal is never
    // delivered; the running flag now belongs to the new run.
    delete run_;
    run_ = new QObject(this);
    if (appservices::UILanguage::underTestHost() || !kit_.store) {
        emit launchFinished();
        return;
    }
    if (kit_.configure)
        kit_.configure();

    if (const auto &account = app->account()) {
        auto *watcher = new QFutureWatcher<void>(run_);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            watcher->deleteLater();
            emit launchFinished();
        });
        // Set after connecting, so a future that is already finished is still reported.
        watcher->setFuture(kit_.store->refreshMethods(account->token));
        return;
    }
    if (!onboarded_ || !kit_.tryAutoPasskeySignIn) {
        emit launchFinished();
        return;
    }
    using Attempt = foundation::Result<std::optional<hqxauthkit::HQXAuthSession>>;
    hqxauthkit::whenFinished<std::optional<hqxauthkit::HQXAuthSession>>(
        kit_.tryAutoPasskeySignIn(), run_, [this](Attempt session) {
            const auto app = app_.lock();
            // No passkey, cancelled, turned off or already tried: the learner stays signed out.
            if (app && session && *session)
                QuenwickAuthBridge::applySession(**session, *app, *kit_.store);
            emit launchFinished();
        });
}

} // namespace shell
