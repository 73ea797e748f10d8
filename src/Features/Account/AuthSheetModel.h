#pragma once
// The account sheet's rules, free of widgets: the texts of each page, its links, the checks a
// submission passes before anything is sent, and the sentence of a failed call.

#include <QString>

#include <optional>
#include <vector>

#include "App/Coordinator/Navigation.h"
#include "Foundation/Result.h"

namespace features::account {

using app::AuthPage;

namespace AuthSheetModel {

QString title(AuthPage page);
QString subtitle(AuthPage page, const QString &email);
QString action(AuthPage page);
QString passwordLabel(AuthPage page);
// The page links, left to right, with their targets (the resend button is not among them).
std::vector<std::pair<QString, AuthPage>> links(AuthPage page);
bool hasResend(AuthPage page);
bool hasCode(AuthPage page);
bool hasPassword(AuthPage page);

// Trimmed of blanks (white space without new lines), then lower-cased.
QString normalizedEmail(const QString &email);
// The first input error of a submission, in the order the sheet checks them; none when the
// submission may be sent.
std::optional<QString> inputError(AuthPage page, const QString &email, const QString &password,
                                  const QString &code, bool consent);
// The error line of a failed sign-in, registration or reset.
QString failureText(const foundation::Error &error);

} // namespace AuthSheetModel

} // namespace features::account
