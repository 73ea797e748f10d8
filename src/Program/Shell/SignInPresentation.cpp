/*
 * Builds the dialogs the main window puts up for signing in and for a locked unit, and hands each
 * back unshown. `makeSignInSheet` picks by page and by whether a session can be kept: the account
 * sheet, a notice, or the kit's popup. For the popup, `firstStep` and `authAppearance` translate
 * the coordinator's page and the theme into the kit's types. A session obtained there comes back
 * through the popup's `authenticated` signal, and `QuenwickAuthBridge` applies it to the
 * coordinator.
 */
#include "Program/Shell/SignInPresentation.h"

#include <QAction>
#include <QMessageBox>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Account/AuthSheet.h"
#include "Features/Account/LockSheet.h"
#include "Foundation/Clock.h"
#include "HQXAuthKit/AuthBottomPopup.h"
#include "HQXThemeKit/SystemReduceMotion.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/Menus.h"
#include "Program/Shell/QuenwickAuthBridge.h"

namespace shell {

using hqxauthkit::HQXAuthFlowStep;

namespace {

// The menu's quit belongs to the main window, and a window's shortcuts work only while it is the
// active one: the sheet, a window of its own, takes the action too, so that Ctrl+Q quits while it
// is up.
QDialog *quittable(QDialog *sheet, QWidget *window) {
    // `window()` climbs to the top-level widget, so a child of the main window serves as well.
    // With a null window, or one outside a `MainWindow`, the sheet goes back unchanged.
    // `addAction` shares the action without taking ownership, so closing the sheet leaves the
    // menu's entry intact.
    if (auto *main = qobject_cast<MainWindow *>(window ? window->window() : nullptr))
        if (QAction *quit = main->menus()->action(QStringLiteral("quit")))
            sheet->addAction(quit);
    return sheet;
}

// What the notice says in place of the sheet.
QString keyringMissingText() {
    return QString::fromStdString(
        l10n::tr("Đăng nhập hay tạo tài khoản đều cần dịch vụ kho khoá của máy (Secret Service) để "
                 "giữ phiên đăng nhập, mà máy này không có dịch vụ đó. Bạn vẫn học bình thường; "
                 "tiến độ vẫn được lưu trên máy này."));
}

} // namespace

hqxauthkit::AuthAppearance authAppearance(const hqxthemekit::AppThemeDefinition &theme,
                                          double uiScale) {
    const auto &c = theme.color;
    hqxauthkit::AuthAppearance a;
    a.background = c.bgColor();
    a.surface = c.surfaceColor();
    a.surfaceAlt = c.surfaceAltColor();
    a.text = c.textColor();
    a.textSecondary = c.textSecondaryColor();
    a.accent = c.accentColor();
    a.onAccent = c.onAccentColor();
    a.border = c.borderColor();
    a.positive = c.positiveColor();
    a.danger = c.dangerColor();
    // Capped, not scaled; a radius that is not a number passes through.
    a.cardRadius = theme.radius.card > 24 ? 24 : theme.radius.card;
    // A button radius of 20 becomes 14, one of 10 stays 10; `uiScale` travels separately in
    // `scale`.
    a.controlRadius = theme.radius.button > 14 ? 14 : theme.radius.button;
    a.scale = uiScale;
    a.isDark = theme.isDark;
    return a;
}

HQXAuthFlowStep firstStep(app::AuthPage page) {
    switch (page) {
    case app::AuthPage::forgot:
        return HQXAuthFlowStep::of(HQXAuthFlowStep::Kind::forgotPassword);
    case app::AuthPage::code:
        return HQXAuthFlowStep::of(HQXAuthFlowStep::Kind::resetPassword);
    // These pages are named instead of falling to a `default`, so a compiler that checks enum
    // switches can point out a page added later.
    case app::AuthPage::signIn:
    case app::AuthPage::register_:
    case app::AuthPage::change:
        break;
    }
    return HQXAuthFlowStep::of(HQXAuthFlowStep::Kind::methods);
}

QDialog *makeSignInSheet(ShellContext &context, hqxauthkit::AuthSheetStore &store, QWidget *window,
                         hqxthemekit::ThemeContext &theme) {
    app::AppCoordinator &app = *context.app;
    // Tested before the keyring, so a password change opens even where a session is held in memory
    // only.
    if (app.authPage() == app::AuthPage::change) {
        auto *sheet = new features::account::AuthSheet(app, store, app::AuthPage::change,
                                                       foundation::systemClock(),
                                                       foundation::eventLoopScheduler(), window);
        theme.attach(sheet);
        return quittable(sheet, window);
    }

    // Without a Secret Service a session could not outlive the run: no sign-in is offered. Asked
    // of the session bus now, before the learner types a password.
    app.findSecretService();
    if (app.sessionMemoryOnly()) {
        // The forgotten-password and code pages also get the sign-in title here.
        const char *asked =
            app.authPage() == app::AuthPage::register_ ? "Đăng ký miễn phí" : "Đăng nhập";
        auto *notice =
            new QMessageBox(QMessageBox::Information, QString::fromStdString(l10n::tr(asked)),
                            keyringMissingText(), QMessageBox::Ok, window);
        notice->setObjectName(QStringLiteral("SecretServiceNotice"));
        return quittable(notice, window);
    }

    // Carries the token, id and email of the account already signed in; it stays empty when there
    // is none.
    std::optional<hqxauthkit::AuthLink> link;
    if (const auto &account = app.account())
        link = hqxauthkit::AuthLink{account->token, {account->user.id, account->user.email}};
    auto *sheet = new hqxauthkit::AuthBottomPopup(
        window, store, firstStep(app.authPage()), std::move(link),
        authAppearance(theme.theme(), theme.uiScale()), foundation::systemClock(),
        foundation::eventLoopScheduler());
    // Read once, as the popup is made; a context without `reduceMotion` counts as off.
    sheet->setReduceMotion(context.reduceMotion && context.reduceMotion->isOn());
    std::weak_ptr<app::AppCoordinator> weak = context.app;
    // The handler holds the coordinator weakly, so an open popup doesn't keep it alive, and a
    // session that arrives after it is gone is dropped. `store` is captured by reference and must
    // outlive the popup.
    QObject::connect(sheet, &hqxauthkit::AuthBottomPopup::authenticated, &app,
                     [weak, &store](const hqxauthkit::HQXAuthSession &session) {
                         if (auto app = weak.lock())
                             QuenwickAuthBridge::applySession(session, *app, store);
                     });
    return quittable(sheet, window);
}

QDialog *makeLockSheet(ShellContext &context, QWidget *window, hqxthemekit::ThemeContext &theme) {
    // With no locked unit set, the sheet is given an empty id.
    auto *sheet =
        new features::account::LockSheet(*context.app, context.app->lockedUnit().value_or(""),
                                         foundation::eventLoopScheduler(), window);
    theme.attach(sheet);
    return sheet;
}

} // namespace shell
