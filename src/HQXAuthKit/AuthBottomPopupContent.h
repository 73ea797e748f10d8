// The sign-in sheet's content: the header (back, title, subtitle, close), the store's error and
// info lines, and the page of the current step, whose store calls it starts. It hands each
// session over through `authenticated` and asks to close through `closeRequested`; it closes
// nothing itself. The sheet has no shortcut: Escape does nothing, nor does Return in a field;
// Space or Return presses the button that has the focus. Tab runs through the page's controls,
// then back and close; a page that replaces the one holding the focus takes it over.
#pragma once

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "HQXAuthKit/AuthAppearance.h"
#include "HQXAuthKit/AuthSheetController.h"
#include "HQXAuthKit/AuthSheetStore.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace hqxauthkit {

class AuthLinkButton;
class AuthMessageLine;
class AuthRoundButton;
class AuthWideButton;

class AuthBottomPopupContent : public QWidget {
    Q_OBJECT

public:
    AuthBottomPopupContent(AuthSheetStore &store, HQXAuthFlowStep initialStep,
                           std::optional<AuthLink> link, AuthAppearance appearance,
                           foundation::Clock clock,
                           std::shared_ptr<foundation::Scheduler> scheduler,
                           QWidget *parent = nullptr);
    ~AuthBottomPopupContent() override;

    const AuthSheetController &controller() const { return controller_; }
    AuthSheetStore &store() const { return store_; }
    // The widget of a part by its object name ("primaryButton", "emailField", ...), for tests.
    template <class W = QWidget> W *part(const QString &name) const { return findChild<W *>(name); }

    // The first appearance moves to the initial step and clears the store's messages; the
    // sheet's show calls it, and so may a host or a test that never shows the content.
    void appear();

signals:
    void authenticated(const hqxauthkit::HQXAuthSession &session);
    void closeRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    using StepKind = HQXAuthFlowStep::Kind;

    void buildHeader(QVBoxLayout *column);
    void rebuildPage();
    // Tab order: the page's controls, then back, then close.
    void orderStops();
    QWidget *methodsPage();
    QWidget *emailEntryPage();
    QWidget *emailCodePage();
    QWidget *passwordPage(bool isRegister);
    QWidget *forgotPage();
    QWidget *resetPage();
    QWidget *passkeySavePage(const HQXAuthSession &session);

    QWidget *emailField(QWidget *parent);
    QWidget *codeField(QWidget *parent);
    QWidget *passwordField(const QString &placeholder, QWidget *parent);
    AuthWideButton *primaryButton(const QString &title, QWidget *parent,
                                  std::function<void()> action);
    AuthLinkButton *linkButton(const QString &title, const QColor &color, double size,
                               QFont::Weight weight, const QString &name, QWidget *parent,
                               std::function<void()> action);

    // Store calls and hand-over.
    void sendOTP();
    void verifyOTP();
    void submitPassword(bool isRegister);
    void requestReset();
    void resetPassword();
    void handleSignIn(bool apple);
    void handleQuickPasskey();
    void handleSignInExistingPasskey();
    void savePasskey(const HQXAuthSession &session);
    void later(const HQXAuthSession &session);
    void finishAuth(const HQXAuthSession &session, bool offerPasskey);
    bool offer(const HQXAuthSession &session, bool linkRuleApplies) const;
    void goTo(StepKind kind, bool clearInfo);
    void back();

    void refresh();
    void scheduleTick();
    QString tr(std::string_view key) const;

    AuthSheetStore &store_;
    AuthSheetController controller_;
    AuthAppearance look_;
    foundation::Clock clock_;
    std::shared_ptr<foundation::Scheduler> scheduler_;
    std::unique_ptr<foundation::Scheduler::Handle> tick_;

    AuthRoundButton *back_ = nullptr;
    AuthRoundButton *close_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    AuthMessageLine *error_ = nullptr;
    AuthMessageLine *info_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    QPointer<QWidget> page_;
    std::optional<HQXAuthFlowStep> shownStep_;
};

} // namespace hqxauthkit
