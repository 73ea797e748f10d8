// The sign-in sheet's state and what each page shows of it, without widgets: the current step,
// the typed fields, the last code send, and the enabled state of every button. The sheet builds
// a fresh controller at each opening, so nothing typed survives a close.
#pragma once

#include "HQXAuthKit/AuthModels.h"
#include "HQXAuthKit/HQXAuthConfiguration.h"
#include "HQXAuthKit/HQXAuthFlowStep.h"

#include <QString>

#include <functional>
#include <optional>

namespace hqxauthkit {

// The signed-in account the sheet adds a method to: its token and its user.
struct AuthLink {
    QString token;
    HQXAuthUser user;
    bool operator==(const AuthLink &) const = default;
};

class AuthSheetController {
public:
    using StepKind = HQXAuthFlowStep::Kind;

    AuthSheetController(HQXAuthFlowStep initialStep, std::optional<AuthLink> link);

    // The first appearance: moves to the initial step. True the first time only; the caller
    // then clears the store's messages.
    bool appear();

    const HQXAuthFlowStep &step() const { return step_; }
    StepKind kind() const { return step_.kind; }
    const std::optional<AuthLink> &link() const { return link_; }
    bool linking() const { return link_.has_value(); }
    std::optional<QString> linkToken() const;

    const QString &email() const { return email_; }
    const QString &code() const { return code_; }
    const QString &password() const { return password_; }
    bool showPassword() const { return showPassword_; }
    std::optional<double> sentAtMs() const { return sentAtMs_; }
    QString normalizedEmail() const;

    void setEmail(const QString &text) { email_ = text; }
    // Keeps the first 6 numeric characters.
    void setCode(const QString &text);
    void setPassword(const QString &text) { password_ = text; }
    void toggleShowPassword() { showPassword_ = !showPassword_; }

    // Page moves. `back` follows the back table and is false where there is no back button.
    bool back();
    void goTo(StepKind kind) { step_ = HQXAuthFlowStep::of(kind); }
    void showPasskeyPrompt(HQXAuthSession session);
    // A send that left no error message: the normal e-mail stays in the field, the wait starts,
    // and the code page (or the reset page) opens.
    void codeSent(double nowMs);
    void resetCodeSent(double nowMs);

    // Header.
    QString title() const;
    std::optional<QString> subtitle(const HQXAuthConfiguration *configuration) const;
    bool showsBack() const;

    // Buttons.
    bool canSendCode() const;       // e-mail entry
    bool canVerify() const;         // code page
    bool canSubmitPassword() const; // sign-in and registration
    bool canSendReset() const;      // forgot password
    bool canReset() const;          // reset password
    bool resendWaiting(double nowMs) const;
    bool resendEnabled(double nowMs, bool busy) const { return !busy && !resendWaiting(nowMs); }
    QString resendLabel(double nowMs) const;

    // Whether a fresh session goes to the passkey offer: only where passkeys exist here, only
    // when `linkRuleApplies` is false or the sheet is not linking, and then when the store
    // offers it (`storeOffers` is not asked otherwise).
    bool offerPasskey(bool linkRuleApplies, bool passkeysAvailable,
                      const std::function<bool()> &storeOffers) const;

private:
    HQXAuthFlowStep initialStep_;
    std::optional<AuthLink> link_;
    HQXAuthFlowStep step_ = HQXAuthFlowStep::of(StepKind::methods);
    QString email_;
    QString code_;
    QString password_;
    bool showPassword_ = false;
    std::optional<double> sentAtMs_;
    bool didInit_ = false;
};

} // namespace hqxauthkit
