/*
 * Looks up texts by key and fills in their values: the kit's lookup reads the "en" table only
 * while the kit's own language switch says English, and the host's leaves the language to
 * l10n::tr.
 */
#include "HQXFeedbackKit/FeedbackTexts.h"

#include "HQXFeedbackKit/FeedbackAPIError.h"
#include "HQXFeedbackKit/FeedbackConfiguration.h"
#include "HQXFeedbackKit/FeedbackLocalization.h"

namespace hqxfeedbackkit {

QString kitText(std::string_view key, const std::vector<l10n::Arg> &args) {
    std::string_view pattern = key;
    if (FeedbackLocalization::isEnglish()) {
        const auto &english = l10n::table("en");
        if (auto it = english.find(key); it != english.end())
            pattern = it->second;
    }
    return QString::fromStdString(l10n::fill(pattern, args));
}

QString hostText(std::string_view key, const std::vector<l10n::Arg> &args) {
    return QString::fromStdString(l10n::tr(key, args));
}

QString failureText(const foundation::Error &error,
                    const std::optional<FeedbackConfiguration> &configuration) {
    const auto api = feedbackAPIError(error);
    // The hint needs both a "network" failure and an installed configuration whose base address is
    // unset; otherwise the error describes itself.
    if (api && api->code == QLatin1String("network") && configuration &&
        FeedbackConfiguration::isUnset(configuration->baseURL))
        return FeedbackConfiguration::notSetText();
    return describe(error);
}

} // namespace hqxfeedbackkit
