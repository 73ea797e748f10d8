/*
 * Asks for the proof an account needs, deletes the account and then closes, or stays open with an
 * error line. DeleteSheetModel::of() derives the kind of proof from the coordinator's account and
 * the store's methods summary; refresh() and deleteAccount() each derive it anew, so a summary
 * that arrives late changes the sheet. Typed text lands in password_ and code_, which canDelete()
 * judges. Deletion goes through the coordinator when there is a password and through the store
 * otherwise, and both routes end in succeeded() or failed().
 */
#include "Features/Account/DeleteSheet.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "HQXAuthKit/AuthFutureWatch.h"
#include "HQXAuthKit/AuthSheetRules.h"
#include "HQXAuthKit/AuthSheetStore.h"
#include "KQProgress/FutureWatch.h"
#include "Learner/AppTypes/AccountMessage.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"

namespace features::account {

namespace {} // namespace

// Signed out and without a summary, the result is no passkey, hasPassword true, password proof and
// an empty name.
DeleteSheetModel DeleteSheetModel::of(const app::AppCoordinator &app,
                                      const hqxauthkit::AuthSheetStore &store) {
    DeleteSheetModel m;
    const auto &account = app.account();
    m.passkeyAccount =
        account &&
        hqxauthkit::HQXAuthUser{account->user.id, account->user.email}.isAnonymousPasskey();
    // Until the summary is there, an account is assumed to have a password unless it is a passkey
    // one. The assumption is replaced when methodsSummaryChanged triggers refresh().
    m.hasPassword =
        store.methodsSummary() ? store.methodsSummary()->hasPassword : !m.passkeyAccount;
    // A password wins over the passkey, so a passkey account whose summary reports a password must
    // still type it. With neither, as for an e-mail account whose summary says hasPassword is
    // false, a mailed code is needed.
    m.proof = m.hasPassword      ? DeleteProof::password
              : m.passkeyAccount ? DeleteProof::none
                                 : DeleteProof::code;
    if (m.passkeyAccount)
        m.accountName = l10n::qtr("Tài khoản Passkey (ẩn danh)");
    else if (account)
        m.accountName = account->user.email;
    return m;
}

// Checks only that the proof is filled in; whether it is right shows in the result of the deletion
// call. busy is a parameter because deleteAccount() tests it beforehand and passes false.
bool DeleteSheetModel::canDelete(bool busy, const QString &password, const QString &code) const {
    if (busy)
        return false;
    switch (proof) {
    case DeleteProof::password:
        return !password.isEmpty();
    case DeleteProof::code:
        return hqxauthkit::AuthSheetRules::graphemeCount(code) == 6;
    case DeleteProof::none:
        return true;
    }
    return false;
}

QString deleteFailureText(const foundation::Error &error) {
    // Tested first so that a wrong password gets its own sentence, which also says that nothing
    // was deleted.
    if (const auto api = kqprogress::APIError::of(error);
        api && api->code == QLatin1String("invalid_credentials"))
        return l10n::qtr("Sai mật khẩu. Chưa xoá gì.");
    if (const auto kit = hqxauthkit::HQXAuthError::of(error))
        return kit->errorDescription();
    return QString::fromStdString(apptypes::message(error));
}

DeleteSheet::DeleteSheet(app::AppCoordinator &app, hqxauthkit::AuthSheetStore &store,
                         QWidget *parent)
    : AccountDialog(parent), app_(app), store_(store) {
    setObjectName(QStringLiteral("DeleteSheet"));
    setWindowTitle(l10n::qtr("Xoá tài khoản?"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(pt(24), pt(24), pt(24), pt(24));
    column->setSpacing(pt(14));
    setFixedWidth(pt(480));

    auto *title = new QLabel(l10n::qtr("Xoá tài khoản?"), this);
    QFont big = font();
    big.setPixelSize(pt(22));
    big.setBold(true);
    title->setFont(big);
    column->addWidget(title);
    warning_ = new QLabel(this);
    warning_->setObjectName(QStringLiteral("warning"));
    warning_->setWordWrap(true);
    column->addWidget(warning_);

    passwordRow_ = new QWidget(this);
    auto *passwordForm = new QFormLayout(passwordRow_);
    passwordForm->setContentsMargins(0, 0, 0, 0);
    auto *password = new QLineEdit(passwordRow_);
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    connect(password, &QLineEdit::textChanged, this, [this](const QString &text) {
        password_ = text;
        refresh();
    });
    passwordForm->addRow(l10n::qtr("Mật khẩu"), password);
    column->addWidget(passwordRow_);

    codeRow_ = new QWidget(this);
    auto *codeLine = new QHBoxLayout(codeRow_);
    codeLine->setContentsMargins(0, 0, 0, 0);
    auto *code = new QLineEdit(codeRow_);
    code->setObjectName(QStringLiteral("code"));
    code->setPlaceholderText(l10n::qtr("Mã 6 số trong thư"));
    connect(code, &QLineEdit::textChanged, this, [this, code](const QString &text) {
        // Keeps the filtered text in code_ and writes it back to the field when they differ.
        // setText() emits textChanged again and so re-enters this handler; the comparison ends the
        // recursion once the field already holds the filtered text.
        code_ = hqxauthkit::AuthSheetRules::filterCode(text);
        if (code->text() != code_)
            code->setText(code_);
        refresh();
    });
    codeLine->addWidget(code, 1);
    send_ = new QPushButton(codeRow_);
    send_->setObjectName(QStringLiteral("sendCode"));
    // Push buttons in a dialog are auto-default, so without this Return in the code field could
    // click the button and request a mail.
    send_->setAutoDefault(false);
    connect(send_, &QPushButton::clicked, this, &DeleteSheet::requestCode);
    codeLine->addWidget(send_);
    column->addWidget(codeRow_);

    wipeBox_ = new QCheckBox(l10n::qtr("Xoá cả tiến độ trên máy này"), this);
    wipeBox_->setObjectName(QStringLiteral("wipe"));
    connect(wipeBox_, &QCheckBox::toggled, this, [this](bool on) { wipe_ = on; });
    column->addWidget(wipeBox_);

    errorLine_ = new IconLine(QStringLiteral("exclamationmark.circle"), this);
    errorLine_->setObjectName(QStringLiteral("errorLine"));
    column->addWidget(errorLine_);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    cancel_ = new QPushButton(l10n::qtr("Huỷ"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &DeleteSheet::reject);
    bottom->addWidget(cancel_);
    delete_ = new QPushButton(l10n::qtr("Xoá tài khoản"), this);
    delete_->setObjectName(QStringLiteral("delete"));
    delete_->setAutoDefault(false); // no default button: Return never deletes
    connect(delete_, &QPushButton::clicked, this, &DeleteSheet::deleteAccount);
    bottom->addWidget(delete_);
    column->addLayout(bottom);

    // Connected after the widgets are created, because refresh() writes through member pointers
    // that have no initial value. With this as the receiver, the connections end with the sheet.
    connect(&store_, &hqxauthkit::AuthSheetStore::methodsSummaryChanged, this,
            &DeleteSheet::refresh);
    connect(&app_, &app::AppCoordinator::accountChanged, this, &DeleteSheet::refresh);
    built();
}

// Brings the widgets in line with the model, the busy state and error_. It runs on each keystroke,
// so it only reads state and starts no call.
void DeleteSheet::refresh() {
    const DeleteSheetModel m = DeleteSheetModel::of(app_, store_);
    const auto &c = theme().color;
    warning_->setText(QString::fromStdString(
        l10n::tr("Xoá vĩnh viễn tài khoản %@, tiến độ trên mây và điểm thi đấu. Không hoàn tác "
                 "được.",
                 {m.accountName.toStdString()})));
    // At most one of the two rows is visible; with DeleteProof::none both are hidden and the
    // delete button alone remains.
    passwordRow_->setVisible(m.proof == DeleteProof::password);
    codeRow_->setVisible(m.proof == DeleteProof::code);
    send_->setText(codeSent_ ? l10n::qtr("Gửi lại mã") : l10n::qtr("Gửi mã xác nhận"));
    send_->setEnabled(!busy());
    cancel_->setEnabled(!busy());
    delete_->setEnabled(m.canDelete(busy(), password_, code_));
    QPalette pal = delete_->palette();
    pal.setColor(QPalette::ButtonText, c.dangerColor());
    delete_->setPalette(pal);
    errorLine_->show(error_, c.dangerColor());
}

// The request needs the session token, so nothing happens when signed out. codeSent_ only changes
// the label of the send button; canDelete() looks at the typed code alone.
void DeleteSheet::requestCode() {
    const auto &account = app_.account();
    if (!account)
        return;
    hqxauthkit::whenFinished<void>(store_.sendDeleteOTP(account->token), this,
                                   [this](foundation::Result<void>) {
                                       // Sent or not, the button now offers to send again.
                                       codeSent_ = true;
                                       refresh();
                                   });
}

// Repeats the checks behind the button's enabled state, since this method is public and the
// account may have changed since the last refresh().
void DeleteSheet::deleteAccount() {
    if (busy())
        return;
    const DeleteSheetModel m = DeleteSheetModel::of(app_, store_);
    if (!m.canDelete(false, password_, code_))
        return;
    // Set before the call starts, so a second click returns at the busy() test above. From here
    // on, each way out has to clear it again.
    setBusy(true);
    const auto &account = app_.account();
    // Reachable because a signed-out model can still ask for a password: any typed text then
    // passes canDelete().
    if (!account) {
        // The session ended while the sheet was open: nothing is deleted, so nothing local is
        // wiped and no note claims a deletion.
        error_ = l10n::qtr("Phiên đăng nhập đã hết. Hãy đăng nhập lại.");
        setBusy(false);
        refresh();
        return;
    }
    // Uses the same model that was checked above, so the proof sent is the one canDelete()
    // accepted.
    if (m.hasPassword) {
        kqprogress::whenFinished<void>(app_.deleteAccount(password_), this,
                                       [this](foundation::Result<void> done) {
                                           if (!done)
                                               return failed(done.error());
                                           succeeded();
                                       });
        return;
    }
    // A passkey account sends no code at all rather than an empty one; the flag in the call below
    // marks that case.
    const std::optional<QString> code =
        m.passkeyAccount ? std::nullopt : std::optional<QString>(code_);
    hqxauthkit::whenFinished<void>(
        store_.deleteAccount(account->token, std::nullopt, code, m.passkeyAccount), this,
        [this](foundation::Result<void> done) {
            if (!done)
                return failed(done.error());
            // Only the store's route tells the coordinator here that the account is gone, and it
            // does so before succeeded() may reset the local data.
            app_.completeAccountDeletion();
            succeeded();
        });
}

// Reached only after a successful result, so a failed deletion never wipes local progress. wipe_
// is read now, not when the call started.
void DeleteSheet::succeeded() {
    if (wipe_)
        app_.resetLocal();
    app_.setAccountNote(l10n::tr("Đã xoá tài khoản."));
    setBusy(false);
    accept();
}

void DeleteSheet::failed(const foundation::Error &error) {
    error_ = deleteFailureText(error);
    // Busy is cleared before refresh(), which reads it to enable the buttons; the other order
    // would leave them disabled. The sheet stays open and keeps the typed proof for another try.
    setBusy(false);
    refresh();
}

} // namespace features::account
