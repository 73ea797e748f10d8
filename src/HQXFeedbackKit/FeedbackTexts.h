#pragma once
// The two text tables the kit's screens read. Kit texts follow the kit's language switch
// (FeedbackLocalization); host texts (the short credit and number formats) follow the
// application's interface language. Either way the Vietnamese key is its own fallback, with the
// values filled in.

#include "Localization/Localization.h"

#include <QString>

#include <string_view>
#include <vector>

namespace hqxfeedbackkit {

QString kitText(std::string_view key, const std::vector<l10n::Arg> &args = {});
QString hostText(std::string_view key, const std::vector<l10n::Arg> &args = {});

} // namespace hqxfeedbackkit
