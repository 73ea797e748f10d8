#pragma once
// The main window's sign-in presentation: while the coordinator's `showAuth` is set it opens the
// sign-in kit's sheet on the first step of `authPage` (`signIn` and `register` the methods page,
// `forgot` the forgotten password, `code` the reset), or the account sheet for `change`; each
// session the kit's sheet hands over signs the coordinator in. Closing either clears `showAuth`.
// Where the desktop has no Secret Service the kit's sheet is replaced by a notice, under the title
// of what was asked ("Đăng ký miễn phí" or "Đăng nhập"), saying that signing in needs the
// desktop's keyring service, which is missing: a session there could not be kept. Ctrl+Q quits
// while any of them is up.

#include <QDialog>

#include "App/Coordinator/Navigation.h"
#include "HQXAuthKit/AuthAppearance.h"
#include "HQXAuthKit/HQXAuthFlowStep.h"
#include "HQXThemeKit/ThemeDefinition.h"
#include "Program/Shell/ShellContext.h"

namespace hqxauthkit {
class AuthSheetStore;
}
namespace hqxthemekit {
class ThemeContext;
}

namespace shell {

// The kit's colours and sizes from the theme in force.
hqxauthkit::AuthAppearance authAppearance(const hqxthemekit::AppThemeDefinition &theme,
                                          double uiScale);
// The kit sheet's first step for a page of the coordinator (`change` has none: methods).
hqxauthkit::HQXAuthFlowStep firstStep(app::AuthPage page);

// The sheet for the coordinator's `authPage` (or the notice), over `window`, not yet shown. Its
// `finished` is where the caller clears `showAuth`.
// Both sheets take the colours of `theme`.
QDialog *makeSignInSheet(ShellContext &context, hqxauthkit::AuthSheetStore &store, QWidget *window,
                         hqxthemekit::ThemeContext &theme);
// The locked-unit sheet for the coordinator's `lockedUnit`.
QDialog *makeLockSheet(ShellContext &context, QWidget *window, hqxthemekit::ThemeContext &theme);

} // namespace shell
