/*
 * Holds the sheet's page, typed fields and last send time, and works out from them what the page
 * shows and enables. A page move replaces the step but leaves the typed fields, so an e-mail
 * entered on one page is still there on the next. Text rules, lengths and back targets come from
 * AuthSheetRules. The clock is not read here: callers pass the time in milliseconds.
 */
#include "HQXAuthKit/AuthSheetController.h"

#include "HQXAuthKit/AuthLocalization.h"
#include "HQXAuthKit/AuthSheetRules.h"

namespace hqxauthkit {

namespace Rules = AuthSheetRules;

AuthSheetController::AuthSheetController(HQXAuthFlowStep initialStep, std::optional<AuthLink> link)
    : initialStep_(std::move(initialStep)), link_(std::move(link)) {}

bool AuthSheetController::appear() {
    // Before the first call the step is the methods page, whatever the initial step is. Later
    // calls leave the current page alone.
    if (didInit_)
        return false;
    didInit_ = true;
    step_ = initialStep_;
    return true;
}

std::optional<QString> AuthSheetController::linkToken() const {
    if (!link_)
        return std::nullopt;
    return link_->token;
}

QString AuthSheetController::normalizedEmail() const {
    return Rules::normalizedEmail(email_);
}

void AuthSheetController::setCode(const QString &text) {
    code_ = Rules::filterCode(text);
}

bool AuthSheetController::back() {
    const auto target = Rules::backTarget(step_.kind);
    if (!target)
        return false;
    goTo(*target);
    return true;
}

void AuthSheetController::showPasskeyPrompt(HQXAuthSession session) {
    // This step carries the session, so it cannot go through goTo(), which builds a step from its
    // kind alone.
    step_ = HQXAuthFlowStep::passkeySavePrompt(std::move(session));
}

void AuthSheetController::codeSent(double nowMs) {
    // The field is rewritten before the page opens, so the subtitle there is given the normal
    // form.
    email_ = normalizedEmail();
    sentAtMs_ = nowMs;
    goTo(StepKind::emailCode);
}

void AuthSheetController::resetCodeSent(double nowMs) {
    email_ = normalizedEmail();
    sentAtMs_ = nowMs;
    goTo(StepKind::resetPassword);
}

QString AuthSheetController::title() const {
    return Rules::title(step_.kind, linking());
}

std::optional<QString>
AuthSheetController::subtitle(const HQXAuthConfiguration *configuration) const {
    return Rules::subtitle(step_.kind, email_, configuration);
}

bool AuthSheetController::showsBack() const {
    return Rules::backTarget(step_.kind).has_value();
}

bool AuthSheetController::canSendCode() const {
    return Rules::looksLikeEmail(email_);
}

bool AuthSheetController::canVerify() const {
    // The code must have exactly the set length, while a password only has a least length.
    return Rules::graphemeCount(code_) == Rules::kCodeLength;
}

bool AuthSheetController::canSubmitPassword() const {
    return Rules::looksLikeEmail(email_) && Rules::graphemeCount(password_) >= Rules::kMinPassword;
}

bool AuthSheetController::canSendReset() const {
    return Rules::looksLikeEmail(email_);
}

bool AuthSheetController::canReset() const {
    return Rules::graphemeCount(code_) == Rules::kCodeLength &&
           Rules::graphemeCount(password_) >= Rules::kMinPassword;
}

bool AuthSheetController::resendWaiting(double nowMs) const {
    return Rules::resendWaiting(sentAtMs_, nowMs);
}

QString AuthSheetController::resendLabel(double nowMs) const {
    // The text follows the wait alone. A busy sheet disables the button through resendEnabled()
    // but does not change its label.
    return resendWaiting(nowMs) ? AuthLocalization::text("Vui lòng chờ trước khi gửi lại…")
                                : AuthLocalization::text("Gửi lại mã");
}

bool AuthSheetController::offerPasskey(bool linkRuleApplies, bool passkeysAvailable,
                                       const std::function<bool()> &storeOffers) const {
    if (!passkeysAvailable)
        return false;
    if (linkRuleApplies && linking())
        return false;
    return storeOffers();
}

} // namespace hqxauthkit
