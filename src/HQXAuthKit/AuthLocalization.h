// The kit's language switch, and the lookup of the kit's own texts through it.
//
// The kit's texts are Vietnamese source texts, used as keys into the project's English table
// (resources/l10n/en/HQXAuthKit.json, built into the program). A text shows in English while
// `isEnglish()` answers true and the table has an entry for it; otherwise the Vietnamese text is
// shown. The host's interface language never leaks in through the system locale.
#pragma once

#include "Localization/Localization.h"

#include <QString>

#include <functional>
#include <string_view>
#include <vector>

namespace hqxauthkit {

namespace AuthLocalization {

// The current provider; it starts as "the locale's language is English". Safe from any thread.
std::function<bool()> isEnglishProvider();
// Replaced by the store when it is configured (main thread, before the sheet is shown).
void setIsEnglishProvider(std::function<bool()> provider);
// Asks the current provider; a missing provider answers false.
bool isEnglish();

// The text of `key` in the kit's language, with `args` filled into its placeholders.
QString text(std::string_view key, const std::vector<l10n::Arg> &args = {});

} // namespace AuthLocalization

} // namespace hqxauthkit
