// The sign-in sheet's rules, free of widgets: the e-mail shape test and its normal form, the
// code filter, the back table, the header texts and the resend wait.
#pragma once

#include "HQXAuthKit/HQXAuthConfiguration.h"
#include "HQXAuthKit/HQXAuthFlowStep.h"

#include <QString>

#include <optional>

namespace hqxauthkit::AuthSheetRules {

using StepKind = HQXAuthFlowStep::Kind;

inline constexpr double kResendWaitMs = 60 * 1000.0;
inline constexpr int kCodeLength = 6;
inline constexpr int kMinPassword = 8;

// User-perceived characters (grapheme clusters).
int graphemeCount(const QString &text);
// Trimmed of white space and new lines: holds "@" and "." and at least 5 characters.
bool looksLikeEmail(const QString &text);
// Trimmed of white space and new lines, then lower-cased.
QString normalizedEmail(const QString &text);
// The characters whose first code point has a Unicode numeric type, the first 6 of them.
QString filterCode(const QString &text);

// The page the back button leads to; none where the header has no back button.
std::optional<StepKind> backTarget(StepKind step);
// Header texts, in the kit's language. The methods page's subtitle is the configuration's
// benefit summary, shown as it stands; none without a configuration.
QString title(StepKind step, bool linking);
std::optional<QString> subtitle(StepKind step, const QString &email,
                                const HQXAuthConfiguration *configuration);

// Less than 60 s since the last successful send.
bool resendWaiting(std::optional<double> sentAtMs, double nowMs);

} // namespace hqxauthkit::AuthSheetRules
