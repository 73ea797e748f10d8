/*
 * Shows one page of widgets for the step the controller holds, and redraws the header, message
 * lines and buttons from the state of the store and controller. Typing goes into the controller,
 * whose rules enable the page's main button; a click starts a store call, and its completion
 * either redraws, moves the controller to another step or emits the session. `refresh` is where
 * these paths meet: it builds a new page when the step differs from the one on display, then
 * updates what is there. The header, message lines and column must exist before the first
 * `refresh`, and `rebuildPage` must be followed by one, because a new page does not yet reflect
 * the busy state.
 */
#include "HQXAuthKit/AuthBottomPopupContent.h"

#include "HQXAuthKit/AuthFonts.h"
#include "HQXAuthKit/AuthFutureWatch.h"
#include "HQXAuthKit/AuthLocalization.h"
#include "HQXAuthKit/AuthSheetControls.h"
#include "HQXAuthKit/AuthSheetRules.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace hqxauthkit {

namespace {

// Interval handed to the scheduler between two redraws of the code page, whose resend label
// depends on the clock as well as on signals.
constexpr double kTickMs = 1000;

// Colours the text through the palette role QLabel draws with, working on a copy of the palette
// that has to be set back to take effect. Wrapping is on by default; callers that need a single
// line turn it off again.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

} // namespace

// The store is held by reference, so it must outlive this widget. The step and the link move into
// the controller, which is asked for them from then on.
AuthBottomPopupContent::AuthBottomPopupContent(AuthSheetStore &store, HQXAuthFlowStep initialStep,
                                               std::optional<AuthLink> link,
                                               AuthAppearance appearance, foundation::Clock clock,
                                               std::shared_ptr<foundation::Scheduler> scheduler,
                                               QWidget *parent)
    : QWidget(parent), store_(store), controller_(std::move(initialStep), std::move(link)),
      look_(std::move(appearance)), clock_(std::move(clock)), scheduler_(std::move(scheduler)) {
    setObjectName(QStringLiteral("AuthBottomPopupContent"));
    // Child widgets inherit these roles unless they set their own, as the labels from `textLabel`
    // do.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, look_.text);
    pal.setColor(QPalette::Text, look_.text);
    pal.setColor(QPalette::Highlight, look_.accent);
    setPalette(pal);

    auto *column = new QVBoxLayout(this);
    // Turns design points into whole pixels, with halves rounded away from zero: at a scale of
    // 1.25, s(18) is 22.5 and gives 23, and s(20) gives 25.
    const auto s = [this](double points) { return int(std::lround(points * look_.scale)); };
    column->setContentsMargins(s(20), s(18), s(20), s(20));
    column->setSpacing(s(14));
    buildHeader(column);
    // Both lines go in after the header, and `rebuildPage` appends pages at the end of the same
    // column, so messages sit between the header and the page.
    error_ = new AuthMessageLine(AuthGlyph::exclamation, look_.danger, look_, this);
    error_->setObjectName(QStringLiteral("errorLine"));
    info_ = new AuthMessageLine(AuthGlyph::envelope, look_.textSecondary, look_, this);
    info_->setObjectName(QStringLiteral("infoLine"));
    column->addWidget(error_);
    column->addWidget(info_);
    // Must be set before the `refresh` below, which builds the first page and adds it to this
    // layout.
    column_ = column;

    // The four signals share one slot that rereads the whole state, so it does not matter which of
    // them comes first or how many arrive for one change.
    connect(&store_, &AuthSheetStore::busyChanged, this, &AuthBottomPopupContent::refresh);
    connect(&store_, &AuthSheetStore::errorMessageChanged, this, &AuthBottomPopupContent::refresh);
    connect(&store_, &AuthSheetStore::infoMessageChanged, this, &AuthBottomPopupContent::refresh);
    connect(&store_, &AuthSheetStore::configurationChanged, this, &AuthBottomPopupContent::refresh);
    // `shownStep_` is still empty here, so this call builds the first page even though the widget
    // has not been shown.
    refresh();
}

AuthBottomPopupContent::~AuthBottomPopupContent() = default;

QString AuthBottomPopupContent::tr(std::string_view key) const {
    return AuthLocalization::text(key);
}

void AuthBottomPopupContent::appear() {
    // Show events can come more than once in the life of the widget. A false return leaves the
    // step and the messages alone, so showing the sheet again does not wipe what the user was
    // doing.
    if (!controller_.appear())
        return;
    // The store comes from outside and can still hold messages from before this sheet appeared.
    store_.setErrorMessage(std::nullopt);
    store_.setInfoMessage(std::nullopt);
    refresh();
}

void AuthBottomPopupContent::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    appear();
}

void AuthBottomPopupContent::keyPressEvent(QKeyEvent *event) {
    // No keyboard shortcuts in the sheet: Escape, and Return in a field, stop here. A focused
    // button takes its Return itself.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // An accepted key event does not travel on to the parent widget. Without this, a dialog
        // around the sheet would get the key and could close on Escape or press its default button
        // on Return. QLineEdit passes Return on after handling it, which is how a Return typed in
        // a field arrives here.
        event->accept();
        return;
    default:
        // The base class ignores keys it has no use for, so these do reach the parent.
        QWidget::keyPressEvent(event);
    }
}

// ---- Header

void AuthBottomPopupContent::buildHeader(QVBoxLayout *column) {
    auto *row = new QHBoxLayout;
    row->setSpacing(int(std::lround(10 * look_.scale)));
    back_ = new AuthRoundButton(AuthGlyph::chevronLeft, look_.text, look_, this);
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setAccessibleName(tr("Quay lại"));
    connect(back_, &QAbstractButton::clicked, this, &AuthBottomPopupContent::back);
    row->addWidget(back_, 0, Qt::AlignVCenter);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Both titles start empty; `refresh` fills them from the controller and hides the subtitle
    // when there is none.
    title_ = textLabel(QString(), look_.font(18, QFont::Bold), look_.text, this);
    title_->setObjectName(QStringLiteral("titleLabel"));
    subtitle_ = textLabel(QString(), look_.font(12, QFont::Normal), look_.textSecondary, this);
    subtitle_->setObjectName(QStringLiteral("subtitleLabel"));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    // The stretch factor gives the titles the spare width, which keeps the close button at the far
    // edge whatever the length of the text.
    row->addLayout(titles, 1);
    row->addSpacing(8);

    close_ = new AuthRoundButton(AuthGlyph::xmark, look_.textSecondary, look_, this);
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setAccessibleName(tr("Đóng"));
    // The busy state is read at the moment of the click, so the rule holds whether or not
    // `refresh` has already disabled the button. The widget stays open until the receiver of the
    // signal acts on it.
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (!store_.isBusy())
            emit closeRequested();
    });
    row->addWidget(close_, 0, Qt::AlignVCenter);
    column->addLayout(row);
}

void AuthBottomPopupContent::back() {
    // Messages belong to the step being left, so they go before the controller moves. The final
    // `refresh` runs even if the controller stays where it is, since the messages may have
    // changed.
    store_.setErrorMessage(std::nullopt);
    store_.setInfoMessage(std::nullopt);
    if (controller_.back())
        rebuildPage();
    refresh();
}

// Moves to a step the user picked on a page. The error is dropped in each case, the info line on
// request; the callers in this class all pass false, so an info message survives the change of
// page.
void AuthBottomPopupContent::goTo(StepKind kind, bool clearInfo) {
    store_.setErrorMessage(std::nullopt);
    if (clearInfo)
        store_.setInfoMessage(std::nullopt);
    controller_.goTo(kind);
    // Called directly because `refresh` builds a page only when the step differs from
    // `shownStep_`; this way even a move to the current step gives new widgets filled from the
    // controller.
    rebuildPage();
    refresh();
}

// ---- Pages

void AuthBottomPopupContent::rebuildPage() {
    // The old page is kept until the new one is in place, as the click that led here may come from
    // one of its own buttons. On the first call it is null and the hand-over below is skipped.
    QPointer<QWidget> old = page_;
    const HQXAuthFlowStep &step = controller_.step();
    // A new kind needs its own case: without one, `page_` would still point to the old page, which
    // the end of this method takes out of the tree and deletes.
    switch (step.kind) {
    case StepKind::methods:
        page_ = methodsPage();
        break;
    case StepKind::emailEntry:
        page_ = emailEntryPage();
        break;
    case StepKind::emailCode:
        page_ = emailCodePage();
        break;
    case StepKind::passwordSignIn:
        page_ = passwordPage(false);
        break;
    case StepKind::passwordRegister:
        page_ = passwordPage(true);
        break;
    case StepKind::forgotPassword:
        page_ = forgotPage();
        break;
    case StepKind::resetPassword:
        page_ = resetPage();
        break;
    case StepKind::passkeySavePrompt:
        // This page alone needs data from the step itself, the session that waits for the user's
        // answer.
        page_ = passkeySavePage(step.session);
        break;
    }
    page_->setObjectName(QStringLiteral("page"));
    column_->addWidget(page_);
    // Must come after the page has all its controls, since it looks for the last of them.
    orderStops();
    if (old) {
        // The new page shows first, so that a focus inside the old one moves on to it as the old
        // one hides; then the old one leaves the tree, so that lookups by name find only the new.
        page_->show();
        column_->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        // Deletion waits for the event loop, so a button of the old page whose click handler is
        // still running stays valid until that handler returns.
        old->deleteLater();
    }
    // Recorded once the page is complete. A `refresh` during the building would still see a
    // different step and start building again, which is why the field helpers fill their text
    // before they connect.
    shownStep_ = step;
    // Lets go of the handle kept for the earlier page. The code page is the one kind whose texts
    // change through the passing of time alone, so it is the one that starts ticking.
    tick_.reset();
    if (step.kind == StepKind::emailCode)
        scheduleTick();
}

void AuthBottomPopupContent::orderStops() {
    // The page's last stop: its controls follow one another in the focus chain.
    QWidget *last = nullptr;
    // Qt appends a new widget to the end of its window's focus chain, so the page's descendants
    // follow it in the order they were created. That order of creation, not the layout, is the Tab
    // order inside a page. The walk ends at the first widget outside the page; it tests the focus
    // policy alone, so a control that is disabled for now still counts.
    for (QWidget *w = page_->nextInFocusChain(); page_->isAncestorOf(w); w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            last = w;
    if (!last)
        return;
    // Close first: Qt takes a widget already following `last` round the circle (through the
    // window, which takes no focus) as in order, and back would stay first after the window.
    QWidget::setTabOrder(last, close_);
    // Inserts back directly after `last`, turning "last, close" into "last, back, close".
    QWidget::setTabOrder(last, back_);
}

// Margins are zero because the outer column already insets the page. Spacing is scaled and
// rounded: 10 at a scale of 1.25 is 12.5 and gives 13.
static QVBoxLayout *pageColumn(QWidget *page, double spacing, double scale) {
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(std::lround(spacing * scale)));
    return column;
}

QWidget *AuthBottomPopupContent::methodsPage() {
    auto *page = new QWidget(this);
    auto *column = pageColumn(page, 10, look_.scale);

    // Which buttons exist is settled here, while the page is built; `refresh` changes their state
    // but adds none.
    if (store_.appleAvailable()) {
        AuthWideButton::Style apple;
        // The Apple button is inverted against the appearance: white with black content on dark,
        // black with white content on light.
        apple.fill = look_.isDark ? QColor(Qt::white) : QColor(Qt::black);
        apple.content = look_.isDark ? QColor(Qt::black) : QColor(Qt::white);
        apple.height = 46;
        apple.glyph = AuthGlyph::apple;
        auto *b = new AuthWideButton(tr("Tiếp tục với Apple"), apple, look_, page);
        b->setObjectName(QStringLiteral("appleButton"));
        connect(b, &QAbstractButton::clicked, this, [this] { handleSignIn(true); });
        column->addWidget(b);
    }

    AuthWideButton::Style google;
    google.fill = look_.surfaceAlt;
    google.content = look_.text;
    google.outline = look_.border;
    google.height = 46;
    google.googleBadge = true;
    auto *g = new AuthWideButton(tr("Tiếp tục với Google"), google, look_, page);
    g->setObjectName(QStringLiteral("googleButton"));
    connect(g, &QAbstractButton::clicked, this, [this] { handleSignIn(false); });
    column->addWidget(g);

    AuthWideButton::Style mail;
    mail.fill = look_.accent;
    mail.content = look_.onAccent;
    mail.height = 46;
    mail.glyph = AuthGlyph::envelope;
    auto *e = new AuthWideButton(tr("Tiếp tục với Email"), mail, look_, page);
    e->setObjectName(QStringLiteral("emailButton"));
    connect(e, &QAbstractButton::clicked, this,
            [this] { goTo(StepKind::emailEntry, /*clearInfo=*/false); });
    column->addWidget(e);

    const HQXAuthConfiguration *config = store_.configuration();
    // A missing configuration does not hide the row. With passkeys available, no configuration
    // shows it, one that enables anonymous passkeys shows it, and one that disables them hides it,
    // also while linking. Without passkeys the row is left out whatever the configuration says.
    const bool passkeyRow =
        store_.passkeysAvailable() && (!config || config->enableAnonymousPasskey());
    if (passkeyRow) {
        auto *rowHost = new QWidget(page);
        rowHost->setObjectName(QStringLiteral("passkeyRow"));
        auto *row = new QHBoxLayout(rowHost);
        row->setContentsMargins(0, 2, 0, 0);
        row->setSpacing(int(std::lround(12 * look_.scale)));
        // Equal stretches at both ends centre the links, whether there is one or two.
        row->addStretch();
        const QFont font = look_.font(13, QFont::Medium);
        // One button serves two purposes: while linking, `handleQuickPasskey` adds a passkey to
        // the linked user, otherwise it creates a new account, and the label says which.
        auto *quick = new AuthLinkButton(controller_.linking() ? tr("Thêm Passkey")
                                                               : tr("Dùng nhanh với Passkey"),
                                         look_.accent, font, AuthGlyph::personKey, rowHost);
        quick->setFocusRing(look_.accent, look_.scale);
        quick->setObjectName(QStringLiteral("quickPasskeyButton"));
        connect(quick, &QAbstractButton::clicked, this, [this] { handleQuickPasskey(); });
        row->addWidget(quick);
        // Signing in with an existing passkey carries no link token, so that link is left out
        // while linking.
        if (!controller_.linking()) {
            auto *dot = textLabel(QStringLiteral("·"), font, look_.textSecondary, rowHost);
            dot->setWordWrap(false);
            row->addWidget(dot);
            auto *existing =
                new AuthLinkButton(tr("Đã có Passkey"), look_.textSecondary, font, {}, rowHost);
            existing->setFocusRing(look_.accent, look_.scale);
            existing->setObjectName(QStringLiteral("existingPasskeyButton"));
            connect(existing, &QAbstractButton::clicked, this,
                    [this] { handleSignInExistingPasskey(); });
            row->addWidget(existing);
        }
        row->addStretch();
        column->addWidget(rowHost);
    }

    // The methods page has no `primaryButton` to show progress on, so it gets this line instead.
    // `refresh` finds it by name and shows it while the store is busy.
    auto *busy = new QWidget(page);
    busy->setObjectName(QStringLiteral("busyLine"));
    auto *busyRow = new QHBoxLayout(busy);
    busyRow->setContentsMargins(0, 0, 0, 0);
    busyRow->setSpacing(8);
    busyRow->addStretch();
    busyRow->addWidget(new AuthSpinner(look_.textSecondary, 14 * look_.scale, busy));
    auto *busyText =
        textLabel(tr("Đang xác thực…"), look_.font(12, QFont::Normal), look_.textSecondary, busy);
    busyText->setWordWrap(false);
    busyRow->addWidget(busyText);
    busyRow->addStretch();
    column->addWidget(busy);

    auto *note = textLabel(tr("Tiếp tục nghĩa là bạn đồng ý lưu tiến độ để đồng bộ; có thể xoá "
                              "tài khoản bất kỳ lúc nào."),
                           look_.font(11, QFont::Normal), look_.textSecondary, page);
    note->setObjectName(QStringLiteral("consentNote"));
    note->setAlignment(Qt::AlignHCenter);
    note->setContentsMargins(0, 2, 0, 0);
    column->addWidget(note);
    return page;
}

QWidget *AuthBottomPopupContent::emailField(QWidget *parent) {
    auto *field = new AuthField(look_, look_.font(14, QFont::Normal), parent);
    QLineEdit *edit = field->edit();
    edit->setObjectName(QStringLiteral("emailField"));
    edit->setPlaceholderText(QStringLiteral("ban@vidu.com"));
    edit->setAccessibleName(tr("Email"));
    // The controller owns the address, so what was typed on one page can reappear in this field on
    // the next. Filling comes before `connect`: textChanged also fires for setText, and would call
    // `refresh` while the page is half built.
    edit->setText(controller_.email());
    edit->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // Storing the text comes before the redraw, because `refresh` asks the controller whether the
    // main button may be enabled.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        controller_.setEmail(text);
        refresh();
    });
    return field;
}

QWidget *AuthBottomPopupContent::codeField(QWidget *parent) {
    QFont mono = look_.font(18, QFont::DemiBold);
    // The family is replaced on a font that already has its size and weight. The style hint lets
    // Qt fall back to another monospaced font if that family is not installed.
    mono.setFamily(QString::fromLatin1(kMonospacedFamily));
    mono.setStyleHint(QFont::Monospace);
    auto *field = new AuthField(look_, mono, parent);
    QLineEdit *edit = field->edit();
    edit->setObjectName(QStringLiteral("codeField"));
    edit->setPlaceholderText(tr("Mã 6 số"));
    edit->setAccessibleName(tr("Mã 6 số"));
    edit->setText(controller_.code());
    // The controller may keep something other than what was typed, and the field then takes over
    // the kept value. That setText fires textChanged again and runs this handler nested; the
    // nesting ends once field and controller agree. The raw `edit` pointer is fine to capture, as
    // the connection ends with the field that sends the signal.
    connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString &text) {
        controller_.setCode(text);
        if (edit->text() != controller_.code())
            edit->setText(controller_.code()); // the same value again changes nothing
        refresh();
    });
    return field;
}

// Used for signing in, registering and choosing a new password. All three share the controller's
// password and its visibility flag, so a new field starts from whatever the controller holds.
QWidget *AuthBottomPopupContent::passwordField(const QString &placeholder, QWidget *parent) {
    auto *field = new AuthField(look_, look_.font(14, QFont::Normal), parent);
    QLineEdit *edit = field->edit();
    edit->setObjectName(QStringLiteral("passwordField"));
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    edit->setText(controller_.password());
    edit->setEchoMode(controller_.showPassword() ? QLineEdit::Normal : QLineEdit::Password);
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        controller_.setPassword(text);
        refresh();
    });
    AuthEyeButton *eye = field->addEyeButton(controller_.showPassword());
    eye->setObjectName(QStringLiteral("eyeButton"));
    // Reads the flag when called, so one lambda serves the first naming and each later click. The
    // name tells what a press will do: while the password is visible, it offers to hide it.
    const auto name = [this] {
        return controller_.showPassword() ? tr("Ẩn mật khẩu") : tr("Hiện mật khẩu");
    };
    eye->setAccessibleName(name());
    eye->setToolTip(name());
    connect(eye, &QAbstractButton::clicked, this, [this, edit, eye, name] {
        // The toggle has to come first, as the echo mode, the icon and the name below are all
        // derived from the new state.
        controller_.toggleShowPassword();
        const bool shown = controller_.showPassword();
        edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        eye->setShown(shown);
        eye->setAccessibleName(name());
        eye->setToolTip(name());
        // A click leaves the typing in the field; pressed from the keyboard, the eye keeps the
        // focus.
        if (!eye->hasFocus())
            edit->setFocus();
    });
    return field;
}

// `refresh` finds this button by its fixed object name to enable it and show it busy, so a page
// can hold no more than one. The action does not test the input again: a disabled button emits no
// click, and `refresh` keeps it disabled until the controller accepts the fields.
AuthWideButton *AuthBottomPopupContent::primaryButton(const QString &title, QWidget *parent,
                                                      std::function<void()> action) {
    AuthWideButton::Style style;
    style.fill = look_.accent;
    style.content = look_.onAccent;
    style.height = 44;
    auto *b = new AuthWideButton(title, style, look_, parent);
    b->setObjectName(QStringLiteral("primaryButton"));
    // Named as shown: read from the text, an "&" would be taken as a mnemonic.
    b->setAccessibleName(title);
    connect(b, &QAbstractButton::clicked, this, std::move(action));
    return b;
}

// `name` has to be unique within a page. For "resendButton" it matters beyond lookups from
// outside, since `refresh` updates that link by name.
AuthLinkButton *AuthBottomPopupContent::linkButton(const QString &title, const QColor &color,
                                                   double size, QFont::Weight weight,
                                                   const QString &name, QWidget *parent,
                                                   std::function<void()> action) {
    auto *b = new AuthLinkButton(title, color, look_.font(size, weight), {}, parent);
    b->setFocusRing(look_.accent, look_.scale);
    b->setObjectName(name);
    connect(b, &QAbstractButton::clicked, this, std::move(action));
    return b;
}

QWidget *AuthBottomPopupContent::emailEntryPage() {
    auto *page = new QWidget(this);
    auto *column = pageColumn(page, 12, look_.scale);
    column->addWidget(emailField(page));
    column->addWidget(primaryButton(tr("Gửi mã 6 số"), page, [this] { sendOTP(); }));
    // The password calls take no link token, so while linking this way out is not offered and the
    // emailed code remains.
    if (!controller_.linking())
        column->addWidget(linkButton(tr("Hoặc đăng nhập bằng mật khẩu"), look_.accent, 12,
                                     QFont::Medium, QStringLiteral("passwordLink"), page,
                                     [this] { goTo(StepKind::passwordSignIn, false); }),
                          0, Qt::AlignLeft);
    return page;
}

QWidget *AuthBottomPopupContent::emailCodePage() {
    auto *page = new QWidget(this);
    auto *column = pageColumn(page, 12, look_.scale);
    // The page has no address field: verifying and resending both use the address the controller
    // kept from the step before.
    column->addWidget(codeField(page));
    column->addWidget(primaryButton(tr("Xác nhận & Đăng nhập"), page, [this] { verifyOTP(); }));
    // Resending goes through the same `sendOTP` as the first send. The label set here is a
    // starting value, which `refresh` replaces along with the colour and the enabled state.
    column->addWidget(linkButton(controller_.resendLabel(clock_()), look_.accent, 12, QFont::Medium,
                                 QStringLiteral("resendButton"), page, [this] { sendOTP(); }),
                      0, Qt::AlignLeft);
    return page;
}

// One layout for signing in and registering. `isRegister` picks the texts and the links, and is
// captured by the button so that the matching store call is made.
QWidget *AuthBottomPopupContent::passwordPage(bool isRegister) {
    auto *page = new QWidget(this);
    auto *column = pageColumn(page, 12, look_.scale);
    column->addWidget(emailField(page));
    column->addWidget(
        passwordField(isRegister ? tr("Mật khẩu mới (8–128 ký tự)") : tr("Mật khẩu"), page));
    column->addWidget(primaryButton(isRegister ? tr("Đăng ký") : tr("Đăng nhập"), page,
                                    [this, isRegister] { submitPassword(isRegister); }));
    auto *links = new QHBoxLayout;
    if (isRegister) {
        links->addWidget(linkButton(tr("Đã có tài khoản? Đăng nhập"), look_.accent, 12,
                                    QFont::Normal, QStringLiteral("signInLink"), page,
                                    [this] { goTo(StepKind::passwordSignIn, false); }));
        links->addStretch();
    } else {
        links->addWidget(linkButton(tr("Quên mật khẩu?"), look_.accent, 12, QFont::Normal,
                                    QStringLiteral("forgotLink"), page,
                                    [this] { goTo(StepKind::forgotPassword, false); }));
        links->addStretch();
        auto *toRegister = linkButton(tr("Chưa có tài khoản? Đăng ký"), look_.accent, 12,
                                      QFont::Normal, QStringLiteral("registerLink"), page,
                                      [this] { goTo(StepKind::passwordRegister, false); });
        // At the trailing edge, wrapped lines too.
        toRegister->setAlignment(Qt::AlignRight);
        links->addWidget(toRegister);
    }
    column->addLayout(links);
    return page;
}

QWidget *AuthBottomPopupContent::forgotPage() {
    auto *page = new QWidget(this);
    auto *column = pageColumn(page, 12, look_.scale);
    column->addWidget(emailField(page));
    column->addWidget(primaryButton(tr("Gửi mã khôi phục"), page, [this] { requestReset(); }));
    return page;
}

QWidget *AuthBottomPopupContent::resetPage() {
    auto *page = new QWidget(this);
    auto *column = pageColumn(page, 12, look_.scale);
    // As on the code page, the address is not asked again; `resetPassword` takes it from the
    // controller together with this code and the new password.
    column->addWidget(codeField(page));
    column->addWidget(passwordField(tr("Mật khẩu mới (8–128 ký tự)"), page));
    column->addWidget(primaryButton(tr("Lưu mật khẩu"), page, [this] { resetPassword(); }));
    return page;
}

// The user is already authenticated here, and both buttons end by emitting `authenticated`.
// `session` refers to data inside the controller's step, so the lambdas keep copies that do not
// depend on the step staying the same.
QWidget *AuthBottomPopupContent::passkeySavePage(const HQXAuthSession &session) {
    auto *page = new QWidget(this);
    auto *column = pageColumn(page, 12, look_.scale);
    // Paints one glyph over its whole area. The fixed square size keeps the layout from stretching
    // it: 36 points at a scale of 1.25 give 45 by 45 pixels.
    class Symbol : public QWidget {
    public:
        Symbol(const QColor &color, int side, QWidget *parent) : QWidget(parent), color_(color) {
            setFixedSize(side, side);
        }

    protected:
        void paintEvent(QPaintEvent *) override {
            QPainter p(this);
            paintGlyph(p, QRectF(rect()), AuthGlyph::faceid, color_);
        }

    private:
        QColor color_;
    };
    column->addWidget(new Symbol(look_.accent, int(std::lround(36 * look_.scale)), page), 0,
                      Qt::AlignHCenter);
    column->addWidget(primaryButton(tr("Lưu Passkey (1 chạm cho lần sau)"), page,
                                    [this, session] { savePasskey(session); }));
    column->addWidget(linkButton(tr("Để sau"), look_.textSecondary, 13, QFont::Medium,
                                 QStringLiteral("laterButton"), page,
                                 [this, session] { later(session); }),
                      0, Qt::AlignHCenter);
    return page;
}

// ---- Redraw

void AuthBottomPopupContent::refresh() {
    // Catches steps the controller reached without `goTo`, such as the passkey prompt set in
    // `finishAuth`. It has to come first, because the code below works on `page_` and looks up its
    // parts by name.
    if (!shownStep_ || !(*shownStep_ == controller_.step()))
        rebuildPage();
    const bool busy = store_.isBusy();
    // Read once, so that the resend link's text, colour and enabled state all describe the same
    // moment.
    const double now = clock_();
    title_->setText(controller_.title());
    const auto sub = controller_.subtitle(store_.configuration());
    // A hidden label takes no room in the layout, whereas an empty visible one could leave a gap
    // under the title. The message lines below are treated alike.
    subtitle_->setVisible(sub.has_value());
    subtitle_->setText(sub.value_or(QString()));
    back_->setVisible(controller_.showsBack());
    close_->setEnabled(!busy);

    const auto &error = store_.errorMessage();
    error_->setVisible(error.has_value());
    error_->setText(error.value_or(QString()));
    const auto &info = store_.infoMessage();
    info_->setVisible(info.has_value());
    info_->setText(info.value_or(QString()));

    // Disabling the page disables its children with it, so none of its buttons can start a second
    // store call while one is running.
    page_->setEnabled(!busy);
    if (auto *primary = part<AuthWideButton>(QStringLiteral("primaryButton"))) {
        // Stays true for the passkey prompt, whose button depends on no input. The methods page
        // has no such button and skips this block.
        bool enabled = true;
        switch (controller_.kind()) {
        case StepKind::emailEntry:
            enabled = controller_.canSendCode();
            break;
        case StepKind::emailCode:
            enabled = controller_.canVerify();
            break;
        case StepKind::passwordSignIn:
        case StepKind::passwordRegister:
            enabled = controller_.canSubmitPassword();
            break;
        case StepKind::forgotPassword:
            enabled = controller_.canSendReset();
            break;
        case StepKind::resetPassword:
            enabled = controller_.canReset();
            break;
        default:
            break;
        }
        // Qt does not let a child become enabled inside a disabled parent, so true has no effect
        // while the store is busy. Once the page is enabled again, a button that was given false
        // here stays disabled.
        primary->setEnabled(enabled);
        primary->setBusy(busy);
    }
    if (auto *resend = part<AuthLinkButton>(QStringLiteral("resendButton"))) {
        resend->setText(controller_.resendLabel(now));
        resend->setColor(controller_.resendWaiting(now) ? look_.textSecondary : look_.accent);
        resend->setEnabled(controller_.resendEnabled(now, busy));
        // The new text may need a different width, so the layout is told to ask for the size
        // again.
        resend->updateGeometry();
    }
    if (auto *busyLine = part(QStringLiteral("busyLine")))
        busyLine->setVisible(busy);
}

void AuthBottomPopupContent::scheduleTick() {
    // Each tick redraws and then books the next one, and `tick_` holds the handle of the latest
    // booking. The callback uses a bare `this`, so it must not run once the widget is gone; the
    // handle is a member and ends with it.
    tick_ = scheduler_->schedule(kTickMs, [this] {
        refresh();
        scheduleTick();
    });
}

// ---- Store calls

bool AuthBottomPopupContent::offer(const HQXAuthSession &session, bool linkRuleApplies) const {
    // The store's own check is passed as a function, which leaves it to the controller whether to
    // ask it at all. `linkRuleApplies` is true for the sign-ins that can carry a link token
    // (emailed code, Apple, Google) and false for the password and reset calls, which take none.
    return controller_.offerPasskey(linkRuleApplies, store_.passkeysAvailable(),
                                    [&] { return store_.shouldOfferPasskeySave(session); });
}

// Ends a successful sign-in in one of two ways. Without an offer the session is emitted at once;
// with one it is stored in the prompt step, and the receiver hears of it after the user saves a
// passkey or declines.
void AuthBottomPopupContent::finishAuth(const HQXAuthSession &session, bool offerPasskey) {
    if (!offerPasskey) {
        // Nothing is touched after the signal, as its receiver may take the sheet down in
        // response.
        emit authenticated(session);
        return;
    }
    store_.setErrorMessage(std::nullopt);
    store_.setInfoMessage(std::nullopt);
    // Moves the controller to the prompt step; the `refresh` that follows notices the change and
    // builds the page.
    controller_.showPasskeyPrompt(session);
    refresh();
}

void AuthBottomPopupContent::sendOTP() {
    const QString email = controller_.normalizedEmail();
    whenFinished<void>(store_.sendEmailOTP(email), this, [this](foundation::Result<void> sent) {
        // A send counts only when it neither failed nor left a message: a cancelled or
        // unconfigured store fails without one.
        if (!sent || store_.errorMessage())
            return refresh();
        // The clock is read when the reply arrives, so the time spent sending is not counted. The
        // controller changes before the message is set, because setting it can trigger a `refresh`
        // of its own, which then already sees the new state.
        controller_.codeSent(clock_());
        store_.setInfoMessage(tr("Đã gửi mã. Kiểm tra hộp thư đến hoặc thư rác."));
        // Needed even though the message may have caused a redraw: when a code is sent again the
        // text can be the same as before, with no change to announce.
        refresh();
    });
}

void AuthBottomPopupContent::verifyOTP() {
    // Address, code and link token are read from the controller as the call starts. The token is
    // what sets this apart from the password calls: it ties the sign-in to an account that is
    // being linked.
    whenFinished<HQXAuthSession>(store_.verifyEmailOTP(controller_.normalizedEmail(),
                                                       controller_.code(), controller_.linkToken()),
                                 this, [this](foundation::Result<HQXAuthSession> session) {
                                     // The failure itself is not inspected; `refresh` shows
                                     // whatever error the store has set, or none.
                                     if (!session)
                                         return refresh();
                                     finishAuth(*session,
                                                offer(*session, /*linkRuleApplies=*/true));
                                 });
}

void AuthBottomPopupContent::submitPassword(bool isRegister) {
    const QString email = controller_.normalizedEmail();
    // The address is sent in its normalized form, the password exactly as the controller holds it.
    auto call = isRegister ? store_.registerWithPassword(email, controller_.password())
                           : store_.loginWithPassword(email, controller_.password());
    whenFinished<HQXAuthSession>(call, this, [this](foundation::Result<HQXAuthSession> session) {
        if (!session)
            return refresh();
        finishAuth(*session, offer(*session, /*linkRuleApplies=*/false));
    });
}

void AuthBottomPopupContent::requestReset() {
    whenFinished<void>(store_.sendResetCode(controller_.normalizedEmail()), this,
                       [this](foundation::Result<void> sent) {
                           // The same test as in `sendOTP`: a message left in the store counts as
                           // a failure even if the result reports success.
                           if (!sent || store_.errorMessage())
                               return refresh();
                           controller_.resetCodeSent(clock_());
                           store_.setInfoMessage(tr("Đã gửi mã khôi phục tới email."));
                           refresh();
                       });
}

void AuthBottomPopupContent::resetPassword() {
    // A successful reset returns a session, so the user is signed in directly and does not have to
    // enter the new password again.
    whenFinished<HQXAuthSession>(store_.resetPassword(controller_.normalizedEmail(),
                                                      controller_.code(), controller_.password()),
                                 this, [this](foundation::Result<HQXAuthSession> session) {
                                     if (!session)
                                         return refresh();
                                     finishAuth(*session,
                                                offer(*session, /*linkRuleApplies=*/false));
                                 });
}

void AuthBottomPopupContent::handleSignIn(bool apple) {
    // The token is read once and handed to whichever provider was chosen, so linking works the
    // same for both.
    const auto link = controller_.linkToken();
    auto call = apple ? store_.signInWithApple(link) : store_.signInWithGoogle(link);
    whenFinished<HQXAuthSession>(call, this, [this](foundation::Result<HQXAuthSession> session) {
        if (!session)
            return refresh();
        finishAuth(*session, offer(*session, /*linkRuleApplies=*/true));
    });
}

void AuthBottomPopupContent::handleQuickPasskey() {
    // Linking enrols the signed-in user itself, so its prompted flag is the one that is set.
    const auto &link = controller_.link();
    auto call = link ? store_.enrollPasskeyForSignedInUser(link->user, link->token, std::nullopt)
                     : store_.createPasskeyAccount(std::nullopt);
    whenFinished<HQXAuthSession>(call, this, [this](foundation::Result<HQXAuthSession> session) {
        if (!session)
            return refresh();
        // Skips `finishAuth` and its offer, since a passkey has just been set up and there is no
        // need to propose saving one.
        emit authenticated(*session);
    });
}

void AuthBottomPopupContent::handleSignInExistingPasskey() {
    // Emits the session directly on success for a like reason: the user has just signed in with a
    // passkey.
    whenFinished<HQXAuthSession>(store_.signInWithExistingPasskey(), this,
                                 [this](foundation::Result<HQXAuthSession> session) {
                                     if (!session)
                                         return refresh();
                                     emit authenticated(*session);
                                 });
}

void AuthBottomPopupContent::savePasskey(const HQXAuthSession &session) {
    // The completion holds its own copy of the session, because the reference comes from a
    // button's handler and the button may be gone by the time the reply arrives.
    whenFinished<HQXAuthSession>(
        store_.enrollPasskeyForSignedInUser(session.user, session.token, std::nullopt), this,
        [this, session](foundation::Result<HQXAuthSession> saved) {
            // A failed save still signs the learner in; the offer comes again next time.
            emit authenticated(saved ? *saved : session);
        });
}

void AuthBottomPopupContent::later(const HQXAuthSession &session) {
    // The skip is recorded under the user's id before the session is emitted, as the receiver may
    // close the sheet in response.
    store_.markPasskeyPromptSkipped(session.user.id);
    emit authenticated(session);
}

} // namespace hqxauthkit
