/*
 * Keeps a tray icon and its menu in step with the coordinator. `TrayMenuModel::of` turns the
 * coordinator's state into texts and flags, `rebuild` copies them onto the menu's actions, and
 * `follow` decides whether the icon shows before rebuilding. Saved changes go through `follow`,
 * while a pending round or the menu opening needs `rebuild` alone. The menu exists from
 * construction, but the icon waits for `start`.
 */
#include "Program/Shell/TrayIcon.h"
#include "Localization/QtText.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cmath>

#include "App/Coordinator/AppCoordinator.h"
#include "Localization/Localization.h"
#include "Program/Shell/BrandLogoMark.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/StudyActions.h"

namespace shell {

TrayMenuModel TrayMenuModel::of(app::AppCoordinator &app) {
    TrayMenuModel m;
    // Rounded down, so 12.9 minutes read as 12 and the goal never shows as met early.
    const long long minutes = static_cast<long long>(std::floor(app.todayMinutes()));
    m.status = l10n::qtr("Chuỗi %lld ngày · hôm nay %lld/%lld phút",
                         {app.streak(), minutes, app.save().prefs.goalMinutes});
    if (const auto next = app.next(apptypes::Skill::vocab))
        m.next = l10n::qtr("Học tiếp: %@", {app.unitTitle(next->unit.id.toStdString())});
    m.studyEnabled = !app.pending().has_value();
    const auto due = app.dueBySkill();
    if (!due.empty()) {
        m.reviewSkill = due.front().skill;
        // Capped at the 20 items `startDueReview` asks for: 35 due reads as 20, 7 as 7.
        m.review = l10n::qtr("Ôn %lld cụm %@",
                             {std::min(due.front().count, 20), due.front().skill.title()});
        m.reviewEnabled = m.studyEnabled;
    } else {
        m.review = l10n::qtr("Chưa có cụm cần ôn");
    }
    return m;
}

// The menu gets no parent, because a `QMenu` accepts only a widget as one and this is a plain
// `QObject`.
TrayIcon::TrayIcon(ShellContext &context, QuitGuard &guard, MainWindow &window, QObject *parent)
    : QObject(parent), context_(context), guard_(guard), window_(window), menu_(new QMenu()) {
    status_ = menu_->addAction(QString());
    status_->setEnabled(false);
    next_ = menu_->addAction(QString(), this, &TrayIcon::continueStudy);
    review_ = menu_->addAction(QString(), this, &TrayIcon::startReview);
    menu_->addSeparator();
    menu_->addAction(l10n::qtr("Mở Quenwick Grove"), this, &TrayIcon::openMainWindow);
    menu_->addAction(l10n::qtr("Cài đặt…"), this, &TrayIcon::settingsRequested);
    menu_->addSeparator();
    QAction *quit = menu_->addAction(l10n::qtr("Thoát"), this,
                                     [this] { guard_.quit(QuitGuard::Reason::user); });
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The texts follow the state each time the menu opens, and whenever it changes.
    connect(menu_, &QMenu::aboutToShow, this, &TrayIcon::rebuild);
    app::AppCoordinator *app = context_.app.get();
    connect(app, &app::AppCoordinator::saveChanged, this, &TrayIcon::follow);
    connect(app, &app::AppCoordinator::pendingChanged, this, &TrayIcon::rebuild);
}

void TrayIcon::start() {
    started_ = true;
    follow();
}

TrayIcon::~TrayIcon() {
    // `setContextMenu` takes no ownership either, so the menu has to be deleted here.
    delete menu_;
}

bool TrayIcon::isShown() const {
    return icon_ && icon_->isVisible();
}

void TrayIcon::follow() {
    // `saveChanged` is connected in the constructor and can arrive before `start`; returning here
    // keeps the desktop from being asked for its tray too soon.
    if (!started_)
        return;
    const bool wanted =
        context_.app->save().prefs.menuBar && QSystemTrayIcon::isSystemTrayAvailable();
    // Made once, the first time it is wanted; turning the preference off later hides the icon, and
    // turning it on shows the same one.
    if (wanted && !icon_) {
        icon_ = new QSystemTrayIcon(brandIcon(), this);
        icon_->setToolTip(l10n::qtr("Quenwick Grove"));
        icon_->setContextMenu(menu_);
        connect(icon_, &QSystemTrayIcon::activated, this, [this](auto reason) {
            if (reason == QSystemTrayIcon::Trigger)
                openMainWindow();
        });
    }
    if (icon_)
        icon_->setVisible(wanted);
    rebuild();
}

void TrayIcon::rebuild() {
    // The whole model is replaced, so `reviewSkill` always matches the text on the review action.
    model_ = TrayMenuModel::of(*context_.app);
    status_->setText(model_.status);
    next_->setVisible(model_.next.has_value());
    next_->setText(model_.next.value_or(QString()));
    next_->setEnabled(model_.studyEnabled);
    review_->setText(model_.review);
    review_->setEnabled(model_.reviewEnabled);
}

void TrayIcon::openMainWindow() {
    window_.show();
    window_.raise();
    window_.activateWindow();
}

void TrayIcon::continueStudy() {
    openMainWindow();
    context_.app->startNext();
}

void TrayIcon::startReview() {
    // Callers other than the menu can get here with nothing due, when the model holds no skill.
    if (!model_.reviewSkill)
        return;
    openMainWindow();
    startDueReview(*context_.app, *model_.reviewSkill);
}

} // namespace shell
