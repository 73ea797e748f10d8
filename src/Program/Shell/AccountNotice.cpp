/*
 * Decides when the account notice shows and what it says. Construction, each stored-session signal
 * and a dismissal all end in `follow`, which works out the text, the ask button and the visibility
 * from the coordinator's state and `dismissed_`. Colours take a separate path from the theme
 * tracker through `restyle`, so a theme change does not affect whether the notice shows.
 */
#include "Program/Shell/AccountNotice.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "App/Coordinator/AppCoordinator.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/QtText.h"
#include "Program/Shell/NoticeStyle.h"

namespace shell {

AccountNotice::AccountNotice(app::AppCoordinator &app, QWidget *parent)
    : QWidget(parent), app_(app), label_(new QLabel), ask_(new QPushButton),
      dismiss_(new QToolButton) {
    setObjectName(QStringLiteral("AccountNotice"));
    ask_->setText(l10n::qtr("Hỏi lại ngay"));
    ask_->setAccessibleName(ask_->text());
    layOutNoticeRow(this, label_, l10n::qtr("Chưa mở được tài khoản"), dismiss_, ask_);
    connect(ask_, &QPushButton::clicked, this, [this] { app_.openStoredSession(); });
    connect(dismiss_, &QToolButton::clicked, this, [this] {
        dismissed_ = true;
        follow();
    });
    // A state other than notOpened ends the dismissal, so a later return to notOpened shows the
    // notice again. A signal that finds the state still at notOpened leaves a closed notice
    // closed.
    connect(&app_, &app::AppCoordinator::storedSessionChanged, this, [this] {
        if (app_.storedSession() != app::AppCoordinator::StoredSession::notOpened)
            dismissed_ = false;
        follow();
    });
    new hqxthemekit::ThemeContextTracker(
        this, [this](hqxthemekit::ThemeContext *context) { restyle(context); });
    // The signal tells only of later changes; a session that was already notOpened before this
    // widget existed shows through this first call.
    follow();
}

void AccountNotice::follow() {
    // A desktop without a Secret Service: nothing to open, now or when asked again.
    const bool missing = app_.sessionMemoryOnly();
    label_->setText(
        missing
            ? l10n::qtr("Quenwick Grove chưa mở được tài khoản của bạn: máy này không có dịch vụ "
                        "kho khoá (Secret Service), nơi app giữ phiên đăng nhập. Bạn vẫn học "
                        "bình thường; tiến độ vẫn được lưu trên máy này.")
            : l10n::qtr("Lần này Quenwick Grove chưa mở được tài khoản của bạn vì kho khoá của "
                        "máy chưa mở. App sẽ hỏi lại ở lần mở sau. Trong lúc này, bạn vẫn học "
                        "bình thường; tiến độ vẫn được lưu trên máy này."));
    ask_->setVisible(!missing);
    setVisible(!dismissed_ &&
               app_.storedSession() == app::AppCoordinator::StoredSession::notOpened);
}

// The theme's warning over a light wash of it: something the learner may want to act on.
void AccountNotice::restyle(const hqxthemekit::ThemeContext *context) {
    restyleNoticeRow(this, label_, dismiss_, *context, context->theme().color.warningColor(), 0.14);
}

} // namespace shell
