/*
 * Converts the bilingual order and tone mode settings to fixed strings for JSON and back, and
 * reduces Vietnamese text to its unmarked letters. Writing goes through rawValue; reading goes
 * through jsonread::text and then the matching FromRaw function, so each string must be spelled
 * alike in both directions. A value of the wrong JSON type or an unknown string ends the read with
 * JsonReadError.
 */
#include "MasteryV2/Bilingual.h"

#include "MasteryV2/JsonRead.h"
#include "MasteryV2/TextUnits.h"

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace masteryv2 {

std::string_view rawValue(BilingualOrder o) {
    return o == BilingualOrder::viFirst ? "vi_first" : "en_first";
}

std::string_view rawValue(VietnameseToneMode m) {
    return m == VietnameseToneMode::withTones ? "with_tones" : "without_tones";
}

// Exact, case-sensitive match: "VI_first" gives nullopt, and from_json turns that into an error.
std::optional<BilingualOrder> bilingualOrderFromRaw(std::string_view raw) {
    if (raw == "vi_first")
        return BilingualOrder::viFirst;
    if (raw == "en_first")
        return BilingualOrder::enFirst;
    return std::nullopt;
}

std::optional<VietnameseToneMode> vietnameseToneModeFromRaw(std::string_view raw) {
    if (raw == "with_tones")
        return VietnameseToneMode::withTones;
    if (raw == "without_tones")
        return VietnameseToneMode::withoutTones;
    return std::nullopt;
}

void to_json(nlohmann::ordered_json& j, BilingualOrder o) { j = rawValue(o); }

void from_json(const nlohmann::json& j, BilingualOrder& o) {
    auto v = bilingualOrderFromRaw(jsonread::text(j, "bilingualOrder"));
    if (!v)
        throw JsonReadError("unknown bilingual order \"" + j.get<std::string>() + "\"");
    // Assigned only after the check, so a throw leaves the caller's value as it was.
    o = *v;
}

void to_json(nlohmann::ordered_json& j, VietnameseToneMode m) { j = rawValue(m); }

void from_json(const nlohmann::json& j, VietnameseToneMode& m) {
    auto v = vietnameseToneModeFromRaw(jsonread::text(j, "vietnameseToneMode"));
    if (!v)
        throw JsonReadError("unknown tone mode \"" + j.get<std::string>() + "\"");
    m = *v;
}

namespace BilingualTextCheck {

// "Đường" becomes "Duong". Đ and đ have no canonical decomposition, so they are replaced by bytes
// first; the other letters lose their marks through NFD.
std::string stripVietnameseDiacritics(std::string_view s) {
    std::string replaced;
    replaced.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        // "đ" is C4 91 and "Đ" is C4 90 in UTF-8.
        if (i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0xC4 &&
            (static_cast<unsigned char>(s[i + 1]) == 0x91 ||
             static_cast<unsigned char>(s[i + 1]) == 0x90)) {
            replaced += static_cast<unsigned char>(s[i + 1]) == 0x91 ? 'd' : 'D';
            i += 2;
            continue;
        }
        replaced += s[i++];
    }
    // NFD splits "ế" into e, circumflex and acute, and the loop keeps only the e. Marks of other
    // scripts go too, and what is kept is not recomposed.
    icu::UnicodeString decomposed = icu::UnicodeString::fromUTF8(text::nfd(replaced));
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        UChar32 c = decomposed.char32At(i);
        int8_t type = u_charType(c);
        if (type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
            type == U_ENCLOSING_MARK)
            continue;
        kept.append(c);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

} // namespace BilingualTextCheck

} // namespace masteryv2
