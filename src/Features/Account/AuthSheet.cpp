/*
 * Runs the account pages in one dialog whose body is thrown away and built anew for each page.
 * What the user types is mirrored into members, so it survives a page change or a change of scale;
 * `refresh` then lays colours, messages and enabled states over the current widgets. `submit`
 * checks the input, marks the sheet busy and starts one request, whose reply shows an error, moves
 * on to the code page or signs the coordinator in and closes. Pages with a resend button also run
 * a one-second tick that ends the wait between two codes.
 */
#include "Features/Account/AuthSheet.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/SystemIcons.h"
#include "HQXAuthKit/AuthFutureWatch.h"
#include "HQXAuthKit/AuthSheetRules.h"
#include "HQXAuthKit/AuthSheetStore.h"
#include "KQProgress/FutureWatch.h"
#include "Learner/AppTypes/AccountMessage.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"

namespace features::account {

namespace {

// In the clock's milliseconds: a code sent at 10000 keeps the resend button off until 70000.
constexpr double kResendWaitMs = 60 * 1000.0;

QFont bold(QFont font, double size) {
    font.setPixelSize(static_cast<int>(size));
    font.setBold(true);
    return font;
}

} // namespace

// The coordinator takes another session type, so the token, id and e-mail are copied over one by
// one. The same token then serves to load the account's methods.
void applySession(const hqxauthkit::HQXAuthSession &session, app::AppCoordinator &app,
                  hqxauthkit::AuthSheetStore &store) {
    app.signIn(kqprogress::AuthResult{session.token, {session.user.id, session.user.email}});
    store.refreshMethods(session.token);
}

AuthSheet::AuthSheet(app::AppCoordinator &app, hqxauthkit::AuthSheetStore &store, AuthPage page,
                     foundation::Clock clock, std::shared_ptr<foundation::Scheduler> scheduler,
                     QWidget *parent)
    : AccountDialog(parent), app_(app), store_(store), clock_(std::move(clock)),
      scheduler_(std::move(scheduler)), page_(page), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("AuthSheet"));
    // The dialog follows its content's size, so it grows and shrinks with each page and cannot be
    // resized by hand.
    column_->setSizeConstraint(QLayout::SetFixedSize);
    rebuild();
    built();
}

AuthSheet::~AuthSheet() = default;

void AuthSheet::showEvent(QShowEvent *event) {
    AccountDialog::showEvent(event);
    // A later show must neither overwrite a typed address nor send another code.
    if (shown_)
        return;
    shown_ = true;
    // The constructor built the page with an empty address, so the account's address is put into
    // whichever of the two widgets this page has.
    if (const auto &account = app_.account()) {
        email_ = account->user.email;
        if (auto *field = part<QLineEdit>(QStringLiteral("email")))
            field->setText(email_);
        if (auto *value = part<QLabel>(QStringLiteral("emailValue")))
            value->setText(email_);
        refresh();
    }
    // Must come after the address is set above, because `send` mails to `email_`.
    if (page_ == AuthPage::change)
        send();
}

// Builds the current page from the members alone. It runs at construction, on a page change and
// when the scale has changed.
void AuthSheet::rebuild() {
    if (body_) {
        // Out of the tree at once, so that lookups by name find only the new page.
        column_->removeWidget(body_);
        body_->hide();
        body_->setParent(nullptr);
        // Deleted later, because the rebuild can be running inside the click of a link button that
        // belongs to this body.
        body_->deleteLater();
    }
    // The old page's tick is dropped; the end of this method starts a new one if the new page can
    // resend.
    tick_.reset();
    builtScale_ = scale();
    column_->setContentsMargins(pt(24), pt(24), pt(24), pt(24));
    auto *body = new QWidget(this);
    // The sheet's width less both side margins: 520 - 2 * 24 = 472 points.
    body->setFixedWidth(pt(520) - 2 * pt(24));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(pt(14));

    title_ = new QLabel(AuthSheetModel::title(page_), body);
    title_->setFont(bold(font(), pt(22)));
    column->addWidget(title_);
    sub_ = new QLabel(body);
    sub_->setWordWrap(true);
    column->addWidget(sub_);

    auto *form = new QWidget(body);
    form->setObjectName(QStringLiteral("form"));
    auto *rows = new QFormLayout(form);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The change page shows the address as plain text, since the password changed is that of the
    // signed-in account.
    if (page_ == AuthPage::change) {
        auto *value = new QLabel(email_, form);
        value->setObjectName(QStringLiteral("emailValue"));
        rows->addRow(l10n::qtr("Email"), value);
    } else {
        auto *field = new QLineEdit(email_, form);
        field->setObjectName(QStringLiteral("email"));
        // Locked on the code page, so that the address sent with the code stays the one the code
        // page was opened for.
        field->setEnabled(page_ != AuthPage::code);
        connect(field, &QLineEdit::textChanged, this, [this](const QString &text) {
            email_ = text;
            sub_->setText(AuthSheetModel::subtitle(page_, email_));
        });
        rows->addRow(l10n::qtr("Email"), field);
    }
    if (AuthSheetModel::hasCode(page_)) {
        auto *field = new QLineEdit(code_, form);
        field->setObjectName(QStringLiteral("code"));
        connect(field, &QLineEdit::textChanged, this, [this, field](const QString &text) {
            code_ = hqxauthkit::AuthSheetRules::filterCode(text);
            // `setText` emits `textChanged` again, this time with the filtered text. The
            // comparison ends that second round and spares the cursor a reset when nothing was
            // filtered out.
            if (field->text() != code_)
                field->setText(code_);
        });
        rows->addRow(l10n::qtr("Mã 6 số trong thư"), field);
    }
    if (AuthSheetModel::hasPassword(page_)) {
        auto *holder = new QWidget(form);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        auto *field = new QLineEdit(password_, holder);
        field->setObjectName(QStringLiteral("password"));
        // `show_` outlives the body, so a password made visible stays visible after a rebuild.
        field->setEchoMode(show_ ? QLineEdit::Normal : QLineEdit::Password);
        connect(field, &QLineEdit::textChanged, this,
                [this](const QString &text) { password_ = text; });
        row->addWidget(field, 1);
        auto *eye = new QToolButton(holder);
        eye->setObjectName(QStringLiteral("eye"));
        eye->setAutoRaise(true);
        connect(eye, &QToolButton::clicked, this, [this, field, eye] {
            show_ = !show_;
            field->setEchoMode(show_ ? QLineEdit::Normal : QLineEdit::Password);
            eye->setToolTip(show_ ? l10n::qtr("Ẩn mật khẩu") : l10n::qtr("Hiện mật khẩu"));
            eye->setAccessibleName(eye->toolTip());
            refresh();
        });
        eye->setToolTip(show_ ? l10n::qtr("Ẩn mật khẩu") : l10n::qtr("Hiện mật khẩu"));
        eye->setAccessibleName(eye->toolTip());
        field->setAccessibleName(AuthSheetModel::passwordLabel(page_));
        row->addWidget(eye);
        auto *cell = new QWidget(form);
        auto *cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(pt(2));
        cellColumn->addWidget(holder);
        if (page_ != AuthPage::signIn) {
            auto *hint = new QLabel(l10n::qtr("8 đến 128 ký tự."), cell);
            hint->setObjectName(QStringLiteral("passwordHint"));
            QFont small = font();
            // Two points below the dialog's font but not under 9: at scale 1 a 13 pixel font gives
            // 11, and a 10 pixel font gives 9 rather than 8.
            small.setPixelSize(std::max(pt(9), QFontInfo(font()).pixelSize() - pt(2)));
            hint->setFont(small);
            cellColumn->addWidget(hint);
        }
        rows->addRow(AuthSheetModel::passwordLabel(page_), cell);
    }
    if (page_ == AuthPage::register_) {
        auto *consent = new QCheckBox(form);
        consent->setObjectName(QStringLiteral("consent"));
        consent->setChecked(consent_);
        auto *text =
            new QLabel(l10n::qtr("Tôi đồng ý lưu email và tiến độ học để đồng bộ giữa các máy. "
                                 "Xoá tài khoản bất cứ lúc nào ở mục Tài khoản."),
                       form);
        text->setWordWrap(true);
        // QCheckBox cannot wrap its own text, so a separate label carries it; the buddy link ties
        // the two together for accessibility.
        text->setBuddy(consent);
        connect(consent, &QCheckBox::toggled, this, [this](bool on) { consent_ = on; });
        auto *holder = new QWidget(form);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(consent, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        rows->addRow(holder);
    }
    column->addWidget(form);

    errorLine_ = new IconLine(QStringLiteral("exclamationmark.circle"), body);
    errorLine_->setObjectName(QStringLiteral("errorLine"));
    column->addWidget(errorLine_);
    infoLine_ = new IconLine(QStringLiteral("envelope"), body);
    infoLine_->setObjectName(QStringLiteral("infoLine"));
    column->addWidget(infoLine_);

    auto *bottom = new QHBoxLayout;
    // The previous button went away with the old body. Null tells `refresh` that this page has
    // none.
    resend_ = nullptr;
    if (AuthSheetModel::hasResend(page_)) {
        resend_ = new QPushButton(l10n::qtr("Gửi lại mã"), body);
        resend_->setObjectName(QStringLiteral("resend"));
        resend_->setFlat(true);
        // In a QDialog an auto-default button takes over Return once it has the focus. Switching
        // that off here and on the links and cancel leaves Return to the primary button.
        resend_->setAutoDefault(false);
        resend_->setCursor(Qt::PointingHandCursor);
        connect(resend_, &QPushButton::clicked, this, &AuthSheet::send);
        bottom->addWidget(resend_);
    }
    int index = 0;
    for (const auto &[text, target] : AuthSheetModel::links(page_)) {
        auto *link = new QPushButton(text, body);
        link->setObjectName(QStringLiteral("link%1").arg(index++));
        link->setFlat(true);
        link->setAutoDefault(false);
        link->setCursor(Qt::PointingHandCursor);
        // The target is copied into the handler, which outlives the loop's binding.
        connect(link, &QPushButton::clicked, this, [this, target = target] { goTo(target); });
        bottom->addWidget(link);
    }
    bottom->addStretch();
    cancel_ = new QPushButton(l10n::qtr("Huỷ"), body);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &AuthSheet::reject);
    bottom->addWidget(cancel_);
    primary_ = new QPushButton(AuthSheetModel::action(page_), body);
    primary_->setObjectName(QStringLiteral("primary"));
    primary_->setDefault(true);
    connect(primary_, &QPushButton::clicked, this, &AuthSheet::submit);
    bottom->addWidget(primary_);
    column->addLayout(bottom);

    column_->addWidget(body);
    // Set before `refresh`, which returns at once without a body. `builtScale_` was taken at the
    // start, so that call does not build the page a second time.
    body_ = body;
    setWindowTitle(AuthSheetModel::title(page_));
    refresh();
    if (AuthSheetModel::hasResend(page_))
        scheduleTick();
}

// Brings the existing widgets in line with the members and can be called at any time. Parts that a
// page may lack are looked up by name and skipped when absent.
void AuthSheet::refresh() {
    if (!body_)
        return;
    // Opened over a window whose size has changed since: laid out again at the new one.
    if (scale() != builtScale_) {
        rebuild();
        return;
    }
    const auto &c = theme().color;
    sub_->setText(AuthSheetModel::subtitle(page_, email_));
    colour(sub_, c.textSecondaryColor());
    if (auto *hint = part<QLabel>(QStringLiteral("passwordHint")))
        colour(hint, c.textSecondaryColor());
    errorLine_->show(error_, c.dangerColor());
    infoLine_->show(info_, c.textSecondaryColor());
    if (auto *eye = part<QToolButton>(QStringLiteral("eye")))
        eye->setIcon(QIcon(designsystem::SystemIcons::pixmap(
            show_ ? QStringLiteral("eye.slash") : QStringLiteral("eye"), pt(16),
            c.textSecondaryColor(), devicePixelRatioF())));
    if (auto *form = part(QStringLiteral("form")))
        form->setEnabled(!busy());
    cancel_->setEnabled(!busy());
    primary_->setEnabled(!busy());
    primary_->setText(busy() ? QStringLiteral("… ") + AuthSheetModel::action(page_)
                             : AuthSheetModel::action(page_));
    if (resend_) {
        // The time of the last code is kept across pages, so a code sent from the forgot page also
        // holds back the resend button of the code page.
        const bool waiting = sentAtMs_ && clock_() - *sentAtMs_ < kResendWaitMs;
        resend_->setEnabled(!busy() && !waiting);
    }
}

// Each tick refreshes and then books the next one. Without it nothing would enable the resend
// button when the wait runs out with the user idle.
void AuthSheet::scheduleTick() {
    tick_ = scheduler_->schedule(1000, [this] {
        refresh();
        scheduleTick();
    });
}

// Clears the messages, which belonged to the page being left, but keeps the typed address,
// password, code and consent for the next one.
void AuthSheet::goTo(AuthPage page) {
    page_ = page;
    error_.reset();
    info_.reset();
    rebuild();
}

// Does not mark the sheet busy, so the code and password can be typed while the mail is on its
// way. A success starts the resend wait; a failure leaves the earlier time alone, so it adds no
// wait of its own.
void AuthSheet::send() {
    hqxauthkit::whenFinished<void>(
        store_.sendResetCode(email_), this, [this](foundation::Result<void> sent) {
            if (sent) {
                sentAtMs_ = clock_();
                info_ = l10n::qtr("Đã gửi mã. Thư có thể tới sau 1–2 phút.");
            } else {
                error_ = QString::fromStdString(apptypes::message(sent.error()));
            }
            refresh();
        });
}

void AuthSheet::submit() {
    if (busy())
        return;
    // The request uses the normalised address while the field keeps what was typed, except on the
    // forgot page, which writes it back.
    const QString email = AuthSheetModel::normalizedEmail(email_);
    error_.reset();
    if (const auto wrong = AuthSheetModel::inputError(page_, email_, password_, code_, consent_)) {
        error_ = *wrong;
        refresh();
        return;
    }
    // Every reply below has to end the busy state, through `fail`, `succeed` or directly;
    // otherwise the form and buttons stay disabled.
    setBusy(true);
    switch (page_) {
    case AuthPage::signIn:
    case AuthPage::register_: {
        // Login and registration return the same kind of result, so one handler signs in with
        // either.
        auto call = page_ == AuthPage::signIn ? app_.api().login(email, password_)
                                              : app_.api().registerAccount(email, password_);
        kqprogress::whenFinished<kqprogress::AuthResult>(
            call, this, [this](foundation::Result<kqprogress::AuthResult> result) {
                if (!result)
                    return fail(result.error());
                app_.signIn(*result);
                succeed();
            });
        return;
    }
    case AuthPage::forgot: {
        // Written back because the code page shows this address, and both its resend and its reset
        // use it.
        email_ = email;
        if (auto *field = part<QLineEdit>(QStringLiteral("email")))
            field->setText(email_);
        hqxauthkit::whenFinished<void>(
            store_.sendResetCode(email_), this, [this](foundation::Result<void> sent) {
                // Ended before the rebuild, so the code page opens with its form enabled.
                setBusy(false);
                if (!sent) {
                    error_ = QString::fromStdString(apptypes::message(sent.error()));
                    return refresh();
                }
                sentAtMs_ = clock_();
                info_ = l10n::qtr("Đã gửi mã. Thư có thể tới sau 1–2 phút.");
                // Set directly rather than through `goTo`, which would clear the line just
                // written.
                page_ = AuthPage::code; // the send's info line stays
                rebuild();
            });
        return;
    }
    case AuthPage::code:
    case AuthPage::change: {
        // Both pages prove the address with the mailed code. The reply carries a new session, so
        // the coordinator is signed in with it, even on the change page where an account was
        // already signed in.
        hqxauthkit::whenFinished<hqxauthkit::HQXAuthSession>(
            store_.resetPassword(email, code_, password_), this,
            [this](foundation::Result<hqxauthkit::HQXAuthSession> session) {
                if (!session)
                    return fail(session.error());
                applySession(*session, app_, store_);
                app_.setAccountNote(l10n::tr("Đã đổi mật khẩu."));
                succeed();
            });
        return;
    }
    }
}

// The page and the typed values stay, so the user can correct the input and submit again.
void AuthSheet::fail(const foundation::Error &error) {
    error_ = AuthSheetModel::failureText(error);
    setBusy(false);
    refresh();
}

void AuthSheet::succeed() {
    setBusy(false);
    accept();
}

} // namespace features::account
