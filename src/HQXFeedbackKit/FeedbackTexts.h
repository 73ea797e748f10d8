#pragma once
// The two text tables the kit's screens read. Kit texts follow the kit's language switch
// (FeedbackLocalization); host texts (the short credit and number formats) follow the
// application's interface language. Either way the Vietnamese key is its own fallback, with the
// values filled in.

#include "Foundation/Result.h"
#include "Localization/Localization.h"

#include <QString>

#include <string_view>
#include <vector>

namespace hqxfeedbackkit {

QString kitText(std::string_view key, const std::vector<l10n::Arg> &args = {});
QString hostText(std::string_view key, const std::vector<l10n::Arg> &args = {});

struct FeedbackConfiguration;

// What a screen says of a failed call: the error's own message, except that a service that
// cannot be reached because none is set says so and where to set one.
QString failureText(const foundation::Error &error,
                    const std::optional<FeedbackConfiguration> &configuration);

} // namespace hqxfeedbackkit
