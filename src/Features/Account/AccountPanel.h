#pragma once
// The learner's account page: guest or signed in, the synchronisation with "sync now", the
// nickname, the export of the progress and the entries to sign in, register, change the
// password, sign out and delete the account. It only reads and calls the coordinator: sign-in,
// the account sheet and the delete sheet are presented from the coordinator's flags.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "App/Coordinator/AuthPage.h"
#include "DesignSystem/CoalescedRefresh.h"
#include "Features/Account/AccountPanelExport.h"
#include "Features/Account/AccountPanelModel.h"
#include "Features/Views/Page.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace app {
class AppCoordinator;
}
namespace designsystem {
class BigButton;
class IconLabel;
class ThemedLabel;
} // namespace designsystem

namespace account {

class SignOutSheet;

class AccountPanel : public QWidget, public appviews::Page {
    Q_OBJECT

public:
    explicit AccountPanel(std::shared_ptr<app::AppCoordinator> app, QWidget *parent = nullptr);

    const AccountPanelModel &model() const { return model_; }
    // The export's file chooser; the save dialog unless a test puts its own.
    void setFileChooser(SaveFileChooser chooser) { chooser_ = std::move(chooser); }

    void activate() override;
    void saveNickname();
    void exportProgress();
    // Opens the sign-out sheet (window-modal) and returns it.
    SignOutSheet *openSignOut();

    QLineEdit *nicknameField() const { return nick_; }
    QPushButton *saveNicknameButton() const { return saveNick_; }
    QPushButton *syncNowButton() const { return syncNow_; }
    QPushButton *middleButton() const { return middle_; }
    QPushButton *passkeyButton() const { return passkey_; }
    QPushButton *deleteButton() const { return delete_; }
    QWidget *signedInPart() const { return signedIn_; }
    QWidget *guestPart() const { return guest_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void present(const AccountPanelModel &m);
    void ask(app::AuthPage page);
    void updateSaveEnabled();
    void followName();

    std::shared_ptr<app::AppCoordinator> app_;
    AccountPanelModel model_;
    designsystem::CoalescedRefresh refreshLater_{this, [this] { refresh(); }};
    bool shown_ = false;
    bool everywhere_ = false;
    bool wipe_ = false;
    SaveFileChooser chooser_ = saveFileDialog();

    QWidget *signedIn_;
    designsystem::ThemedLabel *accountLine_;
    designsystem::IconLabel *syncLine_ = nullptr;
    QWidget *syncLineHolder_;
    QPushButton *syncNow_;
    QPushButton *middle_;
    QPushButton *passkey_;
    QWidget *guest_;
    designsystem::IconLabel *guestFailure_ = nullptr;
    QWidget *guestFailureHolder_;
    designsystem::ThemedLabel *memoryNotice_;
    designsystem::ThemedLabel *note_;
    QLineEdit *nick_;
    QString shownName_; // the learner's name as last put into `nick_`
    QPushButton *saveNick_;
    designsystem::ThemedLabel *nickHint_;
    QPushButton *delete_;
    designsystem::ThemedLabel *exportProblem_;
};

} // namespace account
