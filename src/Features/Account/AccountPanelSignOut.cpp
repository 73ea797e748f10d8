/*
 * Builds the sign-out dialog and runs its asynchronous steps: synchronise, sign out, reset if
 * chosen, leave a note, close. Each step starts from the reply to the one before, so the order
 * holds without blocking the interface. The sheet may be gone when a reply arrives, so the replies
 * go through a guarded pointer. `running_` spans the whole chain and is released when the reset is
 * refused or the sign-out is done.
 */
#include "Features/Account/AccountPanelSignOut.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/ThemedText.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"

namespace account {

using designsystem::TextStyle;
using designsystem::ThemedLabel;
using designsystem::Token;

SignOutSheet::SignOutSheet(app::AppCoordinator &app, bool everywhere, bool wipe, QWidget *parent)
    : QDialog(parent), app_(app), everywhere_(new QCheckBox(l10n::qtr("Đăng xuất mọi thiết bị"))),
      wipe_(new QCheckBox(l10n::qtr("Xoá tiến độ trên máy này"))),
      problem_(new ThemedLabel(
          QString(), {12, QFont::Normal, hqxthemekit::ThemeFontRole::body, Token::danger})),
      signOut_(new QPushButton(l10n::qtr("Đăng xuất"))) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(l10n::qtr("Đăng xuất?"));
    // Points times the interface size of the window below.
    const double k = hqxthemekit::ThemeContext::of(this)->uiScale();
    // Rounded to whole pixels: at a scale of 1.25 the width of 460 becomes 575.
    const auto pt = [k](double points) { return qRound(points * k); };
    setFixedWidth(pt(460));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(pt(24), pt(24), pt(24), pt(24));
    column->setSpacing(pt(14));
    column->addWidget(new ThemedLabel(l10n::qtr("Đăng xuất?"),
                                      {22, QFont::Bold, hqxthemekit::ThemeFontRole::title}));
    auto *explain = new ThemedLabel(
        l10n::qtr("Tiến độ trên máy này vẫn giữ, trừ khi bạn chọn xoá. Tiến "
                  "độ trên tài khoản không mất."),
        {13, QFont::Normal, hqxthemekit::ThemeFontRole::body, Token::textSecondary});
    explain->setWordWrap(true);
    column->addWidget(explain);
    everywhere_->setChecked(everywhere);
    wipe_->setChecked(wipe);
    column->addWidget(everywhere_);
    column->addWidget(wipe_);
    problem_->setWordWrap(true);
    problem_->hide();
    column->addWidget(problem_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(l10n::qtr("Huỷ"));
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    buttons->addWidget(cancel);
    buttons->addWidget(signOut_);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(signOut_, &QPushButton::clicked, this, &SignOutSheet::run);
}

bool SignOutSheet::everywhere() const {
    return everywhere_->isChecked();
}

bool SignOutSheet::wipe() const {
    return wipe_->isChecked();
}

void SignOutSheet::run() {
    // A second click while a reply is pending must not start another chain.
    if (running_)
        return;
    running_ = true;
    problem_->hide();
    QPointer<SignOutSheet> self(this);
    app_.sync().then(this, [self] {
        if (!self)
            return;
        // A reset after a failed synchronisation would lose what was not sent yet.
        if (self->wipe() && self->app_.syncState().kind != app::SyncState::Kind::ok) {
            self->running_ = false;
            self->problem_->setText(
                l10n::qtr("Chưa đồng bộ được nên chưa xoá tiến độ trên máy. Thử lại "
                          "hoặc bỏ chọn xoá."));
            self->problem_->show();
            return;
        }
        self->signOutNow();
    });
}

void SignOutSheet::signOutNow() {
    QPointer<SignOutSheet> self(this);
    // Taken before the call, so that toggling the box while the sign-out is pending changes
    // neither the reset nor the note.
    const bool wipeLocal = wipe();
    app_.signOut(everywhere()).then(this, [self, wipeLocal] {
        if (!self)
            return;
        // The reset waits for the sign-out reply. The note comes after the reset and says which of
        // the two outcomes took place.
        if (wipeLocal)
            self->app_.resetLocal();
        self->app_.setAccountNote(
            l10n::tr(wipeLocal ? "Đã đăng xuất và xoá tiến độ trên máy." : "Đã đăng xuất."));
        self->running_ = false;
        // Emitted before the sheet closes, so a directly connected listener can still read both
        // choices from it.
        emit self->signedOut();
        self->accept();
    });
}

} // namespace account
