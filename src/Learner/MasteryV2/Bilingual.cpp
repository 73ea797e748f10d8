/*
 * Converts the two bilingual settings to and from their raw texts and JSON, and checks typed
 * Vietnamese and masks English for display. `vietnameseProgress` first asks `checkVietnamese`
 * whether the answer is complete, and only if not compares character by character to split the
 * typed text into a matched start and a rest. Positions and counts are in grapheme clusters, not
 * bytes, so a letter with its marks counts as one.
 */
#include "Learner/MasteryV2/Bilingual.h"

#include "Foundation/JsonRead.h"
#include "KQTyping/SegmentFlow.h"
#include "KQTyping/TypeText.h"
#include "KQTyping/UnicodeText.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace masteryv2 {

std::string_view rawValue(BilingualOrder o) {
    return o == BilingualOrder::viFirst ? "vi_first" : "en_first";
}

std::string_view rawValue(VietnameseToneMode m) {
    return m == VietnameseToneMode::withTones ? "with_tones" : "without_tones";
}

// Must accept exactly the texts `rawValue` gives, or a written setting could not be read back.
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

kqtyping::BilingualOrder sdkOrder(BilingualOrder o) {
    return o == BilingualOrder::viFirst ? kqtyping::BilingualOrder::viFirst
                                        : kqtyping::BilingualOrder::enFirst;
}

void to_json(nlohmann::ordered_json &j, BilingualOrder o) {
    j = rawValue(o);
}

void from_json(const nlohmann::json &j, BilingualOrder &o) {
    o = foundation::json::readEnumWith(j, bilingualOrderFromRaw);
}

void to_json(nlohmann::ordered_json &j, VietnameseToneMode m) {
    j = rawValue(m);
}

void from_json(const nlohmann::json &j, VietnameseToneMode &m) {
    m = foundation::json::readEnumWith(j, vietnameseToneModeFromRaw);
}

namespace BilingualTextCheck {

namespace text = kqtyping::unicode;

// The two letters with a stroke are replaced by hand because they have no canonical decomposition,
// so NFD would leave them whole. "Đường" first becomes "Dường", then loses its marks and ends as
// "Duong".
std::string stripVietnameseDiacritics(std::string_view s) {
    std::string replaced;
    replaced.reserve(s.size());
    // The bound on `i + 1` lets a lone last byte be copied as it is. C4 only ever starts a
    // character in UTF-8, so the pair cannot match across two characters.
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
    return text::stripMarks(text::nfd(replaced));
}

namespace {

// Leaves neither marks nor case: "Ế" becomes "e".
std::string fold(const std::string &ch) {
    return text::lower(stripVietnameseDiacritics(ch));
}

// Marks still count here: "Ê" equals "ê", but "e" does not.
bool sameIgnoringCase(const std::string &a, const std::string &b) {
    return a == b || text::lower(a) == text::lower(b);
}

bool hasWhiteSpace(std::string_view s) {
    const std::u32string scalars = text::scalars(s);
    return std::any_of(scalars.begin(), scalars.end(), text::isWhiteSpace);
}

} // namespace

Check checkVietnamese(std::string_view typed, std::string_view target, VietnameseToneMode mode) {
    // Because both texts are stripped, marks typed where the target has none are forgiven as well.
    kqtyping::Meaning::Check c = mode == VietnameseToneMode::withoutTones
                                     ? kqtyping::Meaning::check(stripVietnameseDiacritics(typed),
                                                                stripVietnameseDiacritics(target))
                                     : kqtyping::Meaning::check(typed, target);
    return {c.done, c.ok};
}

VietnameseProgress vietnameseProgress(std::string_view typedIn, std::string_view targetIn,
                                      VietnameseToneMode mode) {
    // NFC makes a letter typed with separate combining marks equal to the precomposed one. Only
    // the target is trimmed, so a leading space in the typed text counts as a character.
    const std::string target = text::nfc(text::trim(targetIn));
    const std::string typed = text::nfc(typedIn);
    const auto t = text::graphemes(target);
    // A finished answer reports the full length of the target, even where the typed text has
    // another length.
    if (checkVietnamese(typed, target, mode).done)
        return {static_cast<long long>(t.size()), "", "", true};
    const auto u = text::graphemes(typed);
    if (u.empty())
        return {};
    const bool withoutTones = mode == VietnameseToneMode::withoutTones;
    size_t k = 0;
    for (; k < t.size() && k < u.size(); ++k) {
        bool same = withoutTones ? fold(u[k]) == fold(t[k]) : sameIgnoringCase(u[k], t[k]);
        if (!same)
            break;
    }
    // All that was typed fits but the answer is not complete, so there is no rest to sort.
    if (k == u.size())
        return {static_cast<long long>(u.size()), "", "", false};
    const std::string rest = text::join(u, k);
    // With tones, a rest whose base letters fit may still receive its marks. For the target
    // "việt", typed "vie" matches 2 and leaves "e" composing, while "vix" leaves "x" wrong. A
    // space in the rest means a word was left unfinished, so "viet n" against "việt nam" is wrong
    // from "et n" on. Without tones the loop above already compared base letters, so any rest is
    // wrong.
    if (!withoutTones) {
        const size_t restLen = u.size() - k;
        bool composing = !hasWhiteSpace(rest) && t.size() >= k + restLen;
        for (size_t i = 0; composing && i < restLen; ++i)
            composing = fold(u[k + i]) == fold(t[k + i]);
        if (composing)
            return {static_cast<long long>(k), rest, "", false};
    }
    return {static_cast<long long>(k), "", rest, false};
}

MaskedEnglish maskedEnglish(std::string_view english, int mastery, int hintV2,
                            long long typedCount) {
    const auto e = text::graphemes(english);
    const size_t c = e.size();
    // A negative count is taken as 0 and one beyond the text as its full length.
    const size_t i =
        static_cast<size_t>(std::clamp<long long>(typedCount, 0, static_cast<long long>(c)));
    MaskedEnglish out;
    for (size_t k = 0; k < i; ++k)
        out.typed += e[k];
    if (i == c)
        return out;
    auto isLD = [](const std::string &ch) { return kqtyping::TypeText::isLD(ch); };
    // If `isLD` accepts the letters but not the space, "cat dog" with nothing typed shows "___
    // ___" at hint 1, "c__ d__" at hint 2 and the whole text from hint 3. Stage 5 is tested first,
    // so it masks everything whatever the hint.
    for (size_t k = i; k < c; ++k) {
        const std::string &ch = e[k];
        if (mastery >= 5 || hintV2 == 1) {
            out.remaining += isLD(ch) ? "_" : ch;
        } else if (hintV2 >= 3) {
            out.remaining += ch;
        } else if (hintV2 == 2) {
            // Looks back across the split: once "c" of "cat" is typed, the rest is "__", since "a"
            // is not the start of a word.
            bool afterLD = k > 0 && isLD(e[k - 1]);
            out.remaining += isLD(ch) && afterLD ? "_" : ch;
        } else {
            // This result does not depend on the character, so the loop ends; the ellipsis goes
            // away once anything is typed.
            out.remaining = i == 0 ? "…" : "";
            break;
        }
    }
    return out;
}

} // namespace BilingualTextCheck

} // namespace masteryv2
