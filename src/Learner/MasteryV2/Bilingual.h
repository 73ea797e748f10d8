#pragma once

// Bilingual exercises: which language is typed first, whether Vietnamese needs its marks, and the
// text checks of a typed Vietnamese answer and of the masked English text.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "KQTyping/BilingualSession.h"

namespace masteryv2 {

enum class BilingualOrder { viFirst, enFirst };
enum class VietnameseToneMode { withTones, withoutTones };

std::string_view rawValue(BilingualOrder o);     // "vi_first", "en_first"
std::string_view rawValue(VietnameseToneMode m); // "with_tones", "without_tones"
std::optional<BilingualOrder> bilingualOrderFromRaw(std::string_view raw);
std::optional<VietnameseToneMode> vietnameseToneModeFromRaw(std::string_view raw);
// The typing kit's order of the same name.
kqtyping::BilingualOrder sdkOrder(BilingualOrder o);

// JSON form: the raw value; any other text throws JsonReadError.
void to_json(nlohmann::ordered_json &j, BilingualOrder o);
void from_json(const nlohmann::json &j, BilingualOrder &o);
void to_json(nlohmann::ordered_json &j, VietnameseToneMode m);
void from_json(const nlohmann::json &j, VietnameseToneMode &m);

namespace BilingualTextCheck {

struct VietnameseProgress {
    long long matchedCount = 0; // leading characters of the typed text that match the target
    std::string composingText;  // typed rest still being given its marks
    std::string wrongText;      // typed rest that does not fit the target
    bool done = false;

    bool operator==(const VietnameseProgress &) const = default;
};

struct Check {
    bool done = false;
    bool ok = false;
    bool operator==(const Check &) const = default;
};

struct MaskedEnglish {
    std::string typed;
    std::string remaining;
    bool operator==(const MaskedEnglish &) const = default;
};

// "đ" -> "d", "Đ" -> "D", then NFD with every mark (Mn, Mc, Me) dropped. Not recomposed.
std::string stripVietnameseDiacritics(std::string_view s);

// The typing kit's word-wise meaning check; without tones both texts are stripped first.
Check checkVietnamese(std::string_view typed, std::string_view target, VietnameseToneMode mode);

// How far `typed` matches `target` (characters are grapheme clusters).
VietnameseProgress vietnameseProgress(std::string_view typed, std::string_view target,
                                      VietnameseToneMode mode);

// The English text split at `typedCount` characters, the rest masked by stage and hint level.
MaskedEnglish maskedEnglish(std::string_view english, int mastery, int hintV2,
                            long long typedCount);

} // namespace BilingualTextCheck

} // namespace masteryv2
