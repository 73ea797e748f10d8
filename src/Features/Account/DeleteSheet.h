#pragma once
// The sheet that deletes the signed-in account for good: proven by the password (through the
// account service), by an e-mailed code (through the sign-in kit) or, for a passkey-only account,
// by the button alone; optionally followed by a wipe of the local progress. Return never deletes.

#include <optional>

#include "Features/Account/AccountDialog.h"
#include "Foundation/Result.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {
class AppCoordinator;
}
namespace hqxauthkit {
class AuthSheetStore;
}

namespace features::account {

enum class DeleteProof { password, code, none };

// What the sheet derives from the account and the kit's methods summary.
struct DeleteSheetModel {
    bool passkeyAccount = false;
    bool hasPassword = true;
    DeleteProof proof = DeleteProof::password;
    QString accountName; // e-mail, the passkey label, or empty when signed out

    static DeleteSheetModel of(const app::AppCoordinator &app,
                               const hqxauthkit::AuthSheetStore &store);
    // Whether the delete button may be pressed.
    bool canDelete(bool busy, const QString &password, const QString &code) const;
};

// The error line of a failed deletion.
QString deleteFailureText(const foundation::Error &error);

class DeleteSheet : public AccountDialog {
    Q_OBJECT

public:
    DeleteSheet(app::AppCoordinator &app, hqxauthkit::AuthSheetStore &store,
                QWidget *parent = nullptr);

    template <class W = QWidget> W *part(const QString &name) const { return findChild<W *>(name); }
    const std::optional<QString> &error() const { return error_; }
    bool codeSent() const { return codeSent_; }

    void requestCode();
    void deleteAccount();

protected:
    void refresh() override;

private:
    void succeeded();
    void failed(const foundation::Error &error);

    app::AppCoordinator &app_;
    hqxauthkit::AuthSheetStore &store_;
    QString password_;
    QString code_;
    bool codeSent_ = false;
    bool wipe_ = false;
    std::optional<QString> error_;

    QLabel *warning_;
    QWidget *passwordRow_;
    QWidget *codeRow_;
    QPushButton *send_;
    QCheckBox *wipeBox_;
    IconLine *errorLine_;
    QPushButton *cancel_;
    QPushButton *delete_;
};

} // namespace features::account
