/*
 * Maps the coordinator's requests to dialogs through a table whose entries read a request as a
 * key, make its sheet and clear it. The change signals land in `follow`, which closes a sheet
 * whose key no longer matches and queues `openNext`. That goes through the table in order and
 * opens the first raised request. When the sheet closes, `finished` clears the request if it still
 * stands and calls `follow` again, so the next one gets its turn. `sheet_`, `openKind_` and
 * `openKey_` describe the open sheet and are set together before it opens.
 */
#include "Program/Shell/SheetHost.h"

#include <QDialog>
#include <QTimer>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Account/DeleteSheet.h"
#include "Features/Feedback/QuenwickFeedbackSheet.h"
#include "Features/Feedback/QuenwickSurveySheet.h"
#include "Features/Study/Sheets/HintLevelsSheet.h"
#include "Features/Study/Sheets/LessonConfigSheet.h"
#include "Features/Study/Sheets/ReviewSheet.h"
#include "Features/Study/Sheets/StartSheet.h"
#include "Features/Study/ShortcutsSheet.h"
#include "HQXAuthKit/AuthSheetStore.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Program/Shell/SignInPresentation.h"

namespace shell {

using app::AppCoordinator;

SheetHost::SheetHost(ShellContext &context, QWidget *over, QObject *parent)
    : QObject(parent), context_(context), over_(over) {
    // The entries capture this raw pointer; the shared pointer in the context keeps the
    // coordinator alive. A plain flag gives the fixed key "shown", while a request with an id
    // gives that id, so that one request replacing another is noticed as a changed key.
    AppCoordinator *app = context_.app.get();
    // In the order they take turns when several are raised at once.
    entries_ = {
        {Kind::lockedUnit, [app] { return app->lockedUnit().value_or(std::string()); },
         [this] { return makeLockSheet(context_, over_, *hqxthemekit::ThemeContext::of(over_)); },
         [app] { app->setLockedUnit(std::nullopt); }},
        {Kind::signIn, [app] { return std::string(app->showAuth() ? "shown" : ""); },
         [this] {
             return makeSignInSheet(context_, authStore(), over_,
                                    *hqxthemekit::ThemeContext::of(over_));
         },
         [app] { app->setShowAuth(false); }},
        {Kind::deleteAccount,
         [app] { return std::string(app->showDeleteAccount() ? "shown" : ""); },
         [this, app] {
             auto *sheet = new features::account::DeleteSheet(*app, authStore(), over_);
             // The sheet's constructor is given no theme, so it is attached to the context of the
             // widget it lies over.
             hqxthemekit::ThemeContext::of(over_)->attach(sheet);
             return sheet;
         },
         [app] { app->setShowDeleteAccount(false); }},
        {Kind::start,
         [app] { return app->startRequest() ? app->startRequest()->id() : std::string(); },
         [this, app] {
             // `openNext` calls `make` right after `key` returned a non-empty id, so the request
             // is there to dereference.
             return new studysheets::StartSheet(context_.app, *app->startRequest(), context_.theme,
                                                over_);
         },
         [app] { app->setStartRequest(std::nullopt); }},
        {Kind::review,
         [app] { return app->reviewRequest() ? app->reviewRequest()->id() : std::string(); },
         [this, app] {
             return new studysheets::ReviewSheet(context_.app, *app->reviewRequest(),
                                                 context_.theme, over_);
         },
         [app] { app->setReviewRequest(std::nullopt); }},
        {Kind::shortcuts, [app] { return std::string(app->showShortcuts() ? "shown" : ""); },
         [this] { return new studyscreen::ShortcutsSheet(over_); },
         [app] { app->setShowShortcuts(false); }},
        {Kind::lessonConfig, [app] { return std::string(app->showLessonConfig() ? "shown" : ""); },
         [this] { return new studysheets::LessonConfigSheet(context_.app, context_.theme, over_); },
         [app] { app->setShowLessonConfig(false); }},
        {Kind::hintLevels, [app] { return std::string(app->showHintLevels() ? "shown" : ""); },
         [this] { return new studysheets::HintLevelsSheet(context_.app, context_.theme, over_); },
         [app] { app->setShowHintLevels(false); }},
        {Kind::feedback, [app] { return std::string(app->showFeedback() ? "shown" : ""); },
         [this, app] { return features::feedback::QuenwickFeedbackSheet::make(*app, over_); },
         [app] { app->setShowFeedback(false); }},
        {Kind::survey, [app] { return app->surveyRequest().value_or(std::string()); },
         [this, app] {
             // May give null, which `openNext` takes as the end of the request.
             return features::feedback::QuenwickSurveySheet::make(*app, *app->surveyRequest(),
                                                                  over_);
         },
         [app] { app->setSurveyRequest(std::nullopt); }},
    };
    // One connection for each entry of the table. A new entry needs its signal here too, or its
    // flag would go unnoticed until another one changes.
    connect(app, &AppCoordinator::lockedUnitChanged, this, &SheetHost::follow);
    connect(app, &AppCoordinator::showAuthChanged, this, &SheetHost::follow);
    connect(app, &AppCoordinator::showDeleteAccountChanged, this, &SheetHost::follow);
    connect(app, &AppCoordinator::startRequestChanged, this, &SheetHost::follow);
    connect(app, &AppCoordinator::reviewRequestChanged, this, &SheetHost::follow);
    connect(app, &AppCoordinator::showShortcutsChanged, this, &SheetHost::follow);
    connect(app, &AppCoordinator::showLessonConfigChanged, this, &SheetHost::follow);
    connect(app, &AppCoordinator::showHintLevelsChanged, this, &SheetHost::follow);
    connect(app, &AppCoordinator::showFeedbackChanged, this, &SheetHost::follow);
    connect(app, &AppCoordinator::surveyRequestChanged, this, &SheetHost::follow);
    // Picks up requests raised before the connections existed.
    follow();
}

// The program's store is looked for on each call and wins when it is set. Otherwise a fallback is
// made on first use, owned by this host and kept, so that later sheets get the same one.
hqxauthkit::AuthSheetStore &SheetHost::authStore() {
    if (context_.authStore)
        return *context_.authStore;
    if (!ownAuthStore_)
        ownAuthStore_ = new hqxauthkit::UnconfiguredAuthStore(this);
    return *ownAuthStore_;
}

std::optional<SheetHost::Kind> SheetHost::kind() const {
    return sheet_ ? std::optional(openKind_) : std::nullopt;
}

// The table has an entry for each kind, so the loop finds it; the last return only serves the
// reference the signature asks for.
const SheetHost::Entry &SheetHost::entry(Kind kind) const {
    for (const Entry &e : entries_)
        if (e.kind == kind)
            return e;
    return entries_.front();
}

// Closing with `done` emits `finished` at once, so the handler below runs inside this call and
// calls `follow` itself. `scheduled_` then keeps the outer call from queueing a second pass.
void SheetHost::follow() {
    // The open sheet's request went away or became another: close it; its flag stays as it is.
    if (sheet_ && entry(openKind_).key() != openKey_)
        sheet_->done(QDialog::Rejected);
    if (scheduled_)
        return;
    scheduled_ = true;
    // Opening waits for the event loop, so a sheet is not made in the middle of the coordinator's
    // setter. Several flags raised in one turn share this single pass, which is dropped if the
    // host is destroyed first.
    QTimer::singleShot(0, this, &SheetHost::openNext);
}

void SheetHost::openNext() {
    // Reset first, so that a change made while a sheet is created or cleared can queue another
    // pass.
    scheduled_ = false;
    // With a sheet still open nothing is lost: its closing leads back here through `finished`.
    if (sheet_ || !over_)
        return;
    for (const Entry &e : entries_) {
        std::string key = e.key();
        if (key.empty())
            continue;
        QDialog *sheet = e.make();
        // Nothing to show (a survey the store no longer holds): the request ends.
        if (!sheet) {
            e.clear();
            continue;
        }
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        connect(sheet, &QDialog::finished, this, [this, sheet] { finished(sheet); });
        // Recorded before `open`, so that a `follow` during the opening already sees this sheet
        // and its key.
        sheet_ = sheet;
        openKind_ = e.kind;
        openKey_ = std::move(key);
        sheet->open();
        emit sheetOpened();
        return;
    }
}

void SheetHost::finished(QDialog *sheet) {
    // A signal from a sheet that is no longer the current one must not end the current request.
    if (sheet != sheet_)
        return;
    // Comes before `clear`: the flag's change signal runs `follow`, which would otherwise find the
    // key gone and close the same sheet a second time.
    sheet_ = nullptr;
    // If request "a" was replaced by "b", the key is now "b" while `openKey_` is "a": nothing is
    // cleared, and "b" opens on the next pass.
    const Entry &e = entry(openKind_);
    // Dismissed while its request still stands: the request ends with it.
    if (e.key() == openKey_)
        e.clear();
    follow();
}

} // namespace shell
