/*
 * Decides whether the program may quit or the window may close, asking through replaceable
 * callbacks and saving a half-done round before agreeing. A modal alert keeps processing events,
 * so another request can arrive while one is open. Two flags deal with that: one turns away a
 * second question, the other records that a quit has gone through, and is read again after each
 * alert.
 */
#include "Program/Shell/QuitGuard.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "App/Coordinator/AppCoordinator.h"
#include "Localization/Localization.h"

namespace shell {

namespace {

// The round's save, copied first: it clears the pending record it lives in.
void runSave(app::AppCoordinator &app) {
    if (!app.pending() || !app.pending()->save)
        return;
    const std::function<void()> save = app.pending()->save;
    save();
}

} // namespace

QuitGuard::QuitGuard(std::weak_ptr<app::AppCoordinator> app, QObject *parent)
    : QObject(parent), app_(std::move(app)) {}

QString QuitGuard::warning(const appservices::Pending &pending) {
    return QString::fromStdString(l10n::tr("Đã làm %lld/%lld cụm. Tiến độ đã học vẫn được lưu.",
                                           {pending.done, pending.total}));
}

namespace {

// The modal alert: "Ở lại" (the default) and the action, marked destructive.
bool ask(const QString &title, const QString &text, const QString &action) {
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(QMessageBox::Warning);
    box.setText(title);
    box.setInformativeText(text);
    QPushButton *stay =
        box.addButton(QString::fromStdString(l10n::tr("Ở lại")), QMessageBox::RejectRole);
    QPushButton *go = box.addButton(action, QMessageBox::DestructiveRole);
    box.setDefaultButton(stay);
    // Escape or closing the box counts as staying, so the result is true only for a click on the
    // action button.
    box.setEscapeButton(stay);
    box.exec();
    return box.clickedButton() == go;
}

} // namespace

bool QuitGuard::alert(const appservices::Pending &pending, const QString &title,
                      const QString &action) {
    return ask(title, warning(pending), action);
}

bool QuitGuard::alertUnsaved(const QString &title, const QString &text) {
    return ask(title, text, QString::fromStdString(l10n::tr("Vẫn thoát")));
}

QString QuitGuard::unsavedWarning(const app::AppCoordinator &app) {
    using Kind = app::SaveProblem::Kind;
    // With no recorded problem this is empty and equals no kind, so the general "cannot write"
    // text is used. A turn count of 0 selects the wording without a number; 3 gives the one that
    // starts with "3 lượt học".
    const auto kind = app.saveProblem() ? std::optional(app.saveProblem()->kind) : std::nullopt;
    const auto turns = static_cast<long long>(app.unsavedTurns());
    std::string why;
    if (kind == Kind::diskFull)
        why = turns ? l10n::tr("%lld lượt học chưa được lưu vì ổ đĩa đã đầy.", {turns})
                    : l10n::tr("Tiến độ học chưa được lưu vì ổ đĩa đã đầy.");
    else if (kind == Kind::busy)
        why = turns ? l10n::tr("%lld lượt học chưa được lưu vì một chương trình khác đang giữ tệp "
                               "dữ liệu học.",
                               {turns})
                    : l10n::tr("Tiến độ học chưa được lưu vì một chương trình khác đang giữ tệp "
                               "dữ liệu học.");
    else
        why = turns ? l10n::tr("%lld lượt học chưa được lưu vì không ghi được vào tệp dữ liệu học.",
                               {turns})
                    : l10n::tr("Tiến độ học chưa được lưu vì không ghi được vào tệp dữ liệu học.");
    return QString::fromStdString(
        why + " " +
        l10n::tr("Nếu thoát bây giờ, phần chưa lưu được giữ riêng và sẽ được lưu vào lần mở sau."));
}

bool QuitGuard::quit(Reason reason) {
    if (quitting_)
        return true;
    // The session's end and a signal skip both questions and the check for an open alert, so they
    // go through even while the learner is being asked. This local hides the helper of the same
    // name.
    const bool ask =
        reason == Reason::user || reason == Reason::lastWindow || reason == Reason::relaunch;
    std::shared_ptr<app::AppCoordinator> app = app_.lock();
    // Asked before the round's question, so with both conditions true the learner must agree
    // twice; refusing either leaves the program running and the round unsaved.
    if (app && ask && app->saveFailing()) {
        if (asking_)
            return false;
        asking_ = true;
        const bool confirmed = confirmUnsaved_(
            QString::fromStdString(l10n::tr("Thoát Quenwick Grove khi tiến độ chưa được lưu?")),
            unsavedWarning(*app));
        asking_ = false;
        // A forced quit during the alert has already saved the round and ended the loop, so the
        // learner's answer no longer matters.
        if (quitting_)
            return true;
        if (!confirmed)
            return false;
    }
    if (app && app->pending()) {
        if (ask) {
            if (asking_)
                return false; // the alert is already up
            asking_ = true;
            // Copied because the round can end while the alert is open, which would leave a
            // reference to its record dangling.
            const appservices::Pending pending = *app->pending();
            const bool confirmed = confirm_(
                pending,
                QString::fromStdString(l10n::tr("Thoát Quenwick Grove khi đang làm dở bài?")),
                QString::fromStdString(l10n::tr("Thoát")));
            asking_ = false;
            if (quitting_)
                return true; // a forced quit came while the alert was up
            if (!confirmed)
                return false;
        }
        // The round may have ended while the alert was up.
        runSave(*app);
    }
    // The event loop ends at once, and the window with it: the last writes, and the side file for
    // what the store still refuses, follow when the store closes.
    quitting_ = true;
    // The flag is set before the signal, so a handler that calls back into this guard gets true at
    // once instead of a second question or save.
    emit quitRequested(reason);
    QCoreApplication::exit(0);
    return true;
}

// Asks about a pending round but not about failing writes, and leaves the quitting flag alone,
// since closing the window is not yet a quit. While another alert is open the answer is no, and
// the window stays.
bool QuitGuard::confirmClose() {
    if (quitting_)
        return true;
    std::shared_ptr<app::AppCoordinator> app = app_.lock();
    if (!app || !app->pending())
        return true;
    if (asking_)
        return false;
    asking_ = true;
    const appservices::Pending pending = *app->pending();
    const bool confirmed =
        confirm_(pending, QString::fromStdString(l10n::tr("Đóng cửa sổ khi đang làm dở bài?")),
                 QString::fromStdString(l10n::tr("Đóng")));
    asking_ = false;
    // A quit that got through during the alert has already run the save, so the window may close
    // without saving again.
    if (quitting_)
        return true;
    if (!confirmed)
        return false;
    runSave(*app);
    return true;
}

} // namespace shell
