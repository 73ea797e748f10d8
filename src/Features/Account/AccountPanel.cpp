/*
 * Builds the account page once, as three cards, and afterwards changes texts, visibility and
 * enabled states; only the sync and failure lines are built anew. Signals of the coordinator lead
 * to refresh, which gathers the state into AccountInputs, turns it into an AccountPanelModel and
 * calls present when something has changed. The text of the nickname field stays outside that
 * model: followName and activate fill it, so a refresh does not overwrite what is being typed.
 * Sync, sign-in and nickname requests go to the coordinator, and its signals bring the results
 * back.
 */
#include "Features/Account/AccountPanel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/BigButton.h"
#include "DesignSystem/ScaledLengths.h"
#include "DesignSystem/ThemedText.h"
#include "Features/Account/AccountPanelSignOut.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeStyle.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"

namespace account {

using designsystem::IconLabel;
using designsystem::TextStyle;
using designsystem::ThemedLabel;
using designsystem::Token;
using hqxthemekit::ThemeFontRole;

namespace {

const TextStyle kTitle{17, QFont::DemiBold, ThemeFontRole::title, Token::text};
const TextStyle kSecondary{13, QFont::Normal, ThemeFontRole::body, Token::textSecondary};
const TextStyle kSmall{12, QFont::Normal, ThemeFontRole::body, Token::textSecondary};
const TextStyle kBenefit{13, QFont::Normal, ThemeFontRole::body, Token::text};
// Uses Token::danger, not Token::warning, despite the name.
const TextStyle kWarning{13, QFont::Normal, ThemeFontRole::body, Token::danger};

// A row of the panel held by `owner`, 10 points between its items.
QHBoxLayout *rowOf(QWidget *owner, QWidget *parent = nullptr) {
    // A non-null parent gets the row as its own layout. The two holder widgets need that, because
    // present reaches their rows through layout(). Without a parent the caller has to pass the row
    // to addLayout.
    auto *h = new QHBoxLayout(parent);
    h->setContentsMargins(0, 0, 0, 0);
    designsystem::keepSpacing(owner, h, 10);
    return h;
}

QVBoxLayout *cardColumn(hqxthemekit::ThemedCard *card) {
    // Unlike in rowOf, the margins are not set to zero here, so the content does not get the full
    // width of the card.
    auto *v = new QVBoxLayout(card);
    designsystem::keepSpacing(card, v, 10);
    return v;
}

} // namespace

AccountPanel::AccountPanel(std::shared_ptr<app::AppCoordinator> app, QWidget *parent)
    : QWidget(parent), app_(std::move(app)) {
    // Where the keyboard rests when the part it was in goes away (a sign-in, a sign-out): the
    // panel, heard as the account page, not the next field of the chain.
    designsystem::setAccessibleRole(this, QAccessible::Pane);
    setAccessibleName(l10n::qtr("Tài khoản"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    designsystem::keepSpacing(this, column, 16);

    // The account card.
    auto *accountCard = new hqxthemekit::ThemedCard;
    auto *a = cardColumn(accountCard);
    a->addWidget(new ThemedLabel(l10n::qtr("Tài khoản"), kTitle));

    // The signed-in part and the guest part are both built here and kept; present shows one and
    // hides the other. Widgets made without a parent get theirs when they are added to a layout
    // that is installed on a widget.
    signedIn_ = new QWidget;
    auto *s = new QVBoxLayout(signedIn_);
    s->setContentsMargins(0, 0, 0, 0);
    designsystem::keepSpacing(this, s, 10);
    auto *who = rowOf(this);
    who->addWidget(new ThemedLabel(l10n::qtr("Đã đăng nhập"), kSecondary));
    who->addStretch(1);
    accountLine_ = new ThemedLabel(QString(), {14, QFont::DemiBold, ThemeFontRole::body});
    accountLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    who->addWidget(accountLine_);
    s->addLayout(who);
    auto *syncRow = rowOf(this);
    syncRow->addWidget(new ThemedLabel(l10n::qtr("Đồng bộ"), kSecondary));
    syncRow->addStretch(1);
    // Holds either a spinner with a text or an icon line. A widget of its own lets present empty
    // it without disturbing the rest of the row.
    syncLineHolder_ = new QWidget;
    rowOf(this, syncLineHolder_);
    syncRow->addWidget(syncLineHolder_);
    s->addLayout(syncRow);
    auto *actions = rowOf(this);
    syncNow_ = new QPushButton(l10n::qtr("Đồng bộ ngay"));
    // No caption yet: present sets it together with the visibility, as it does for passkey_.
    middle_ = new QPushButton;
    auto *signOut = new QPushButton(l10n::qtr("Đăng xuất…"));
    actions->addWidget(syncNow_);
    actions->addWidget(middle_);
    actions->addWidget(signOut);
    actions->addStretch(1);
    s->addLayout(actions);
    auto *passkeyRow = rowOf(this);
    passkey_ = new QPushButton;
    passkeyRow->addWidget(passkey_);
    passkeyRow->addStretch(1);
    s->addLayout(passkeyRow);
    a->addWidget(signedIn_);

    guest_ = new QWidget;
    auto *g = new QVBoxLayout(guest_);
    g->setContentsMargins(0, 0, 0, 0);
    designsystem::keepSpacing(this, g, 10);
    auto *pitch =
        new ThemedLabel(l10n::qtr("Bạn đang học với tư cách khách. Unit đầu của mỗi bài mở sẵn; "
                                  "tài khoản miễn phí mở mọi unit và lưu tiến độ lên mây."),
                        kSecondary);
    pitch->setWordWrap(true);
    g->addWidget(pitch);
    guestFailureHolder_ = new QWidget;
    rowOf(this, guestFailureHolder_);
    g->addWidget(guestFailureHolder_);
    auto *benefits = new QVBoxLayout;
    designsystem::keepSpacing(this, benefits, 6);
    benefits->addWidget(
        new IconLabel("lock.open", l10n::qtr("Mở mọi unit của mọi kỹ năng"), kBenefit));
    benefits->addWidget(new IconLabel(
        "icloud", l10n::qtr("Lưu tiến độ lên mây, học tiếp trên máy khác"), kBenefit));
    benefits->addWidget(new IconLabel(
        "trophy", l10n::qtr("Tạo phòng thi đấu và có tên trên bảng xếp hạng"), kBenefit));
    g->addLayout(benefits);
    auto *join = rowOf(this);
    auto *registerButton = new designsystem::BigButton(l10n::qtr("Đăng ký miễn phí"), true);
    auto *signIn = new designsystem::BigButton(l10n::qtr("Đăng nhập"), false);
    join->addWidget(registerButton);
    join->addWidget(signIn);
    join->addStretch(1);
    g->addLayout(join);
    a->addWidget(guest_);

    memoryNotice_ = new ThemedLabel(QString(), kSmall);
    memoryNotice_->setWordWrap(true);
    a->addWidget(memoryNotice_);
    note_ = new ThemedLabel(QString(), kSmall);
    note_->setWordWrap(true);
    a->addWidget(note_);
    column->addWidget(accountCard);

    // The nickname card.
    auto *nickCard = new hqxthemekit::ThemedCard;
    auto *n = cardColumn(nickCard);
    n->addWidget(new ThemedLabel(l10n::qtr("Biệt danh"), kTitle));
    auto *nickRow = rowOf(this);
    nick_ = new QLineEdit;
    nick_->setAccessibleName(l10n::qtr("Biệt danh"));
    nick_->setPlaceholderText(l10n::qtr("Tên hiện trong phòng thi và bảng tuần"));
    saveNick_ = new QPushButton(l10n::qtr("Lưu"));
    nickRow->addWidget(nick_, 1);
    nickRow->addWidget(saveNick_);
    n->addLayout(nickRow);
    nickHint_ = new ThemedLabel(QString(), kSmall);
    nickHint_->setWordWrap(true);
    n->addWidget(nickHint_);
    column->addWidget(nickCard);

    // The data card.
    auto *dataCard = new hqxthemekit::ThemedCard;
    auto *d = cardColumn(dataCard);
    d->addWidget(new ThemedLabel(l10n::qtr("Dữ liệu của bạn"), kTitle));
    auto *dataRow = rowOf(this);
    auto *exportButton = new QPushButton(l10n::qtr("Xuất tiến độ ra tệp JSON…"));
    delete_ = new QPushButton(l10n::qtr("Xoá tài khoản…"));
    hqxthemekit::ThemeStyle::markDestructive(delete_);
    dataRow->addWidget(exportButton);
    dataRow->addWidget(delete_);
    dataRow->addStretch(1);
    d->addLayout(dataRow);
    exportProblem_ =
        new ThemedLabel(QString(), {12, QFont::Normal, ThemeFontRole::body, Token::danger});
    // An explicit hide keeps the label hidden when the panel itself is shown; exportProgress shows
    // it after a failure.
    exportProblem_->hide();
    d->addWidget(exportProblem_);
    column->addWidget(dataCard);
    column->addStretch(1);

    connect(syncNow_, &QPushButton::clicked, this, [this] { app_->sync(); });
    connect(middle_, &QPushButton::clicked, this, [this] {
        // model_ is read at the click, not when connecting, so the page opened matches the caption
        // present set last.
        ask(model_.middle == AccountPanelModel::Middle::link ? app::AuthPage::signIn
                                                             : app::AuthPage::change);
    });
    connect(signOut, &QPushButton::clicked, this, [this] { openSignOut(); });
    // Platform passkeys have no desktop counterpart here; the button stays hidden until they do.
    connect(registerButton, &QAbstractButton::clicked, this,
            [this] { ask(app::AuthPage::register_); });
    connect(signIn, &QAbstractButton::clicked, this, [this] { ask(app::AuthPage::signIn); });
    connect(nick_, &QLineEdit::returnPressed, this, &AccountPanel::saveNickname);
    connect(nick_, &QLineEdit::textChanged, this, &AccountPanel::updateSaveEnabled);
    connect(saveNick_, &QPushButton::clicked, this, &AccountPanel::saveNickname);
    connect(exportButton, &QPushButton::clicked, this, &AccountPanel::exportProgress);
    connect(delete_, &QPushButton::clicked, this, [this] { app_->setShowDeleteAccount(true); });

    // A braced list in a loop needs one common type, so a signal with other parameters would need
    // a connect of its own. These signals only schedule a refresh instead of running it inside the
    // coordinator's emit.
    for (auto signal :
         {&app::AppCoordinator::accountChanged, &app::AppCoordinator::syncStateChanged,
          &app::AppCoordinator::saveChanged, &app::AppCoordinator::accountNoteChanged,
          &app::AppCoordinator::loadedChanged})
        connect(app_.get(), signal, this, [this] { refreshLater_.schedule(); });
    // The name field is followed at once, not through the scheduled refresh. loadedChanged,
    // saveChanged and accountChanged are in both lists, since they affect the model and the name.
    for (auto signal :
         {&app::AppCoordinator::loadedChanged, &app::AppCoordinator::saveChanged,
          &app::AppCoordinator::accountChanged, &app::AppCoordinator::storedSessionChanged})
        connect(app_.get(), signal, this, &AccountPanel::followName);
    // Brings the panel to the current state, as no signal may come for what was loaded before it
    // was built. followName opens or closes the field, and refresh fills the captions left empty
    // above.
    followName();
    refresh();
}

void AccountPanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    activate();
}

// Runs on each show event and puts the recorded name back into the field, so an edit that was not
// saved is dropped when the panel is shown again.
void AccountPanel::activate() {
    if (app_->loaded()) {
        shownName_ = QString::fromStdString(app_->displayName());
        nick_->setText(shownName_);
    }
    updateSaveEnabled();
}

// The field only ever holds the learner's name as their record has it: empty and closed until
// the record is in, then their name, followed while they have not edited it.
void AccountPanel::followName() {
    const bool in = app_->loaded();
    nick_->setEnabled(in);
    if (!in) {
        // Field and shownName_ are emptied together: being equal, they count as not edited, and
        // the next loaded name is taken over.
        nick_->clear();
        shownName_.clear();
    } else if (const QString name = QString::fromStdString(app_->displayName());
               nick_->text() == shownName_ && name != shownName_) {
        // With shownName_ "abc" and the field still at "abc", a new name "xyz" replaces both. Had
        // the field been changed to "abcd", it would be left alone.
        shownName_ = name;
        nick_->setText(name);
    }
    updateSaveEnabled();
}

void AccountPanel::ask(app::AuthPage page) {
    // The page is set before the sheet is asked for, so that whatever reacts to setShowAuth finds
    // the right page already chosen.
    app_->setAuthPage(page);
    app_->setShowAuth(true);
}

void AccountPanel::refresh() {
    // This run does the work of a refresh still pending, so that one is dropped.
    refreshLater_.cancel();
    AccountInputs in;
    // The e-mail and the sync time are filled only when there is a session and a last sync;
    // otherwise the inputs keep their defaults.
    if (const auto &session = app_->account())
        in.email = session->user.email;
    in.sync = app_->syncState();
    if (const auto &last = app_->save().lastSync)
        in.lastSync = QDateTime::fromMSecsSinceEpoch(qint64(last->unixMs()));
    in.note = app_->accountNote();
    in.memoryNotice =
        app_->sessionMemoryOnly() ? app::AppCoordinator::memoryOnlyNotice() : std::string();
    in.guestName = app_->save().prefs.guestName;
    in.loaded = app_->loaded();
    AccountPanelModel m = AccountPanelModel::of(in);
    // The hint is empty until present has run, so the first refresh presents even a model equal to
    // the default one. Later an equal model skips the rebuilding, but the save button is still
    // updated, as the display name is not among the inputs.
    if (m == model_ && !nickHint_->text().isEmpty()) {
        updateSaveEnabled();
        return;
    }
    model_ = std::move(m);
    present(model_);
}

void AccountPanel::present(const AccountPanelModel &m) {
    using Middle = AccountPanelModel::Middle;
    // The window's focus, even while a sheet over it is active.
    QWidget *leaving = m.signedIn ? guest_ : signedIn_;
    // Must come before the part is hidden, because Qt moves the focus on along the chain when its
    // widget disappears. Without a focus widget isAncestorOf receives null and returns false, and
    // the focus stays as it is.
    if (leaving->isVisibleTo(this) && leaving->isAncestorOf(window()->focusWidget()))
        setFocus(Qt::OtherFocusReason);
    signedIn_->setVisible(m.signedIn);
    guest_->setVisible(!m.signedIn);
    accountLine_->setText(m.accountLine);

    // Cleared before its widget is deleted below, so the pointer does not dangle; it stays null
    // while the spinner is shown and for a guest.
    syncLine_ = nullptr;
    // takeAt removes the item from the layout but leaves its widget alive, so both are deleted.
    while (QLayoutItem *item = syncLineHolder_->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m.syncLook == AccountPanelModel::SyncLook::syncing) {
        auto *spinner = new QProgressBar;
        // An equal minimum and maximum of 0 make the bar a busy indicator without a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        // 28 × 8 points at the size the panel is shown at, also after a change of it.
        const QPointer<hqxthemekit::ThemeContext> context = hqxthemekit::ThemeContext::of(this);
        // At scale 1.25 this gives 35 × 10 pixels. The context is held in a QPointer, so if it
        // goes before the spinner the scale falls back to 1.
        const auto fit = [spinner, context] {
            const double k = context ? context->uiScale() : 1.0;
            spinner->setFixedSize(qRound(28 * k), qRound(8 * k));
        };
        // Sizes the spinner now; the connection below covers only later changes.
        fit();
        // With the spinner as receiver the connection ends when the next present deletes it, so
        // fit is not called with a dead pointer.
        if (context)
            connect(context, &hqxthemekit::ThemeContext::changed, spinner, fit);
        syncLineHolder_->layout()->addWidget(spinner);
        syncLineHolder_->layout()->addWidget(new ThemedLabel(m.syncText, kBenefit));
    } else if (m.signedIn) {
        syncLine_ =
            new IconLabel(m.syncIcon, m.syncText,
                          m.syncLook == AccountPanelModel::SyncLook::failed ? kWarning : kBenefit);
        syncLineHolder_->layout()->addWidget(syncLine_);
    }
    syncNow_->setEnabled(m.syncNowEnabled);
    middle_->setVisible(m.middle != Middle::none);
    middle_->setText(m.middle == Middle::link ? l10n::qtr("Liên kết Email / Apple / Google")
                                              : l10n::qtr("Đổi mật khẩu"));
    passkey_->setVisible(m.passkeyButton);
    passkey_->setText(m.passkeyTitle);

    // Same order as for the sync line: forget the pointer, delete the old widgets, then build a
    // new line if there is a failure to show.
    guestFailure_ = nullptr;
    while (QLayoutItem *item = guestFailureHolder_->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // An empty holder left visible would still take the layout's spacing and leave a gap; the
    // empty labels below are hidden for the same reason.
    guestFailureHolder_->setVisible(!m.guestFailure.isEmpty());
    if (!m.guestFailure.isEmpty()) {
        guestFailure_ = new IconLabel("exclamationmark.triangle", m.guestFailure, kWarning);
        guestFailureHolder_->layout()->addWidget(guestFailure_);
    }
    memoryNotice_->setVisible(!m.memoryNotice.isEmpty());
    memoryNotice_->setText(m.memoryNotice);
    note_->setVisible(!m.note.isEmpty());
    note_->setText(m.note);
    nickHint_->setText(m.nickHint);
    nickHint_->setVisible(!m.nickHint.isEmpty());
    delete_->setVisible(m.deleteVisible);
    updateSaveEnabled();
}

void AccountPanel::updateSaveEnabled() {
    // The answer depends on the typed text, the recorded name and the loaded state, so this has to
    // be called after a change of any of them.
    saveNick_->setEnabled(app_->loaded() &&
                          nick_->text() != QString::fromStdString(app_->displayName()));
}

void AccountPanel::saveNickname() {
    // The Return key comes here without passing the save button, so its disabled state is no guard
    // and the loaded state is tested again.
    if (!app_->loaded())
        return;
    app_->setNickname(trimmedNickname(nick_->text()));
    app_->scheduleSync(1);
    updateSaveEnabled();
}

void AccountPanel::exportProgress() {
    // Clears the message of an earlier attempt first, so it is gone even when the chooser is
    // cancelled.
    exportProblem_->hide();
    const QString path =
        chooser_(this, exportFileName(app::AppCoordinator::dayKey(masteryv2::Date::now())));
    // An empty path means no file was chosen; nothing is written and no problem is shown.
    if (path.isEmpty())
        return;
    // The namespace is needed: inside the class the plain name finds this method, not the free
    // function that writes the file.
    if (!account::exportProgress(app_->save().progress, path)) {
        exportProblem_->setText(l10n::qtr("Không xuất được tệp tiến độ."));
        exportProblem_->show();
    }
}

SignOutSheet *AccountPanel::openSignOut() {
    // The sheet starts with the choices of the previous one and has the whole window as parent,
    // not just this panel.
    auto *sheet = new SignOutSheet(*app_, everywhere_, wipe_, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // finished is emitted for a cancelled sheet too, so the choices are kept either way. The sheet
    // can still be read here because Qt deletes it later, through the event loop. With the panel
    // as receiver, nothing is written back once the panel is gone.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        everywhere_ = sheet->everywhere();
        wipe_ = sheet->wipe();
    });
    // open() returns at once, so the caller gets a sheet that is still on screen; the pointer must
    // not be used after the sheet has closed and been deleted.
    sheet->open();
    return sheet;
}

} // namespace account
