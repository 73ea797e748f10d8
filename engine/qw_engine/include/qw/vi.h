#pragma once

// Vietnamese composition: turns plain Latin keys into Vietnamese letters the way the Telex and VNI
// input methods do, and judges how far a partly typed word has come towards an expected word.
// Works on single scalars of text in normalization form C. Nothing fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/typing_policy.h"

namespace qw::vi {

enum class Modifier : std::uint8_t { None, Circumflex, Breve, Horn, Stroke };

// Tones 0..5: level, acute, grave, hook above, tilde, dot below.
using Tone = std::uint8_t;

struct Letter {
    char32_t base = 0; // lower case
    bool upper = false;
    Modifier modifier = Modifier::None;
    Tone tone = 0;

    friend bool operator==(const Letter &, const Letter &) = default;
};

Letter decompose(char32_t c);
std::optional<char32_t> compose(char32_t base, Modifier modifier, Tone tone, bool upper);
// First scalar of the full case mapping; the scalar itself when it has none.
char32_t lower(char32_t c);
char32_t upper(char32_t c);
// Scalars of nfc(text).
std::u32string chars(std::string_view text);

// The word after one more key of the input method.
std::string apply_key(std::string_view word, char32_t key, ViMethod method);
// Every letter reduced to its base letter, case kept ("Đường" → "Duong").
std::string strip_diacritics(std::string_view text);
// Same letters and one tone each, possibly placed on different vowels ("hòa" and "hoà").
bool tone_placement_equivalent(std::u32string_view a, std::u32string_view b);
bool is_compatible_prefix(std::string_view typed, std::string_view target, ViMethod method);
bool is_word_complete(std::string_view typed, std::string_view target, ViMethod method);
// The target's own form when the candidate completes it, else the candidate.
std::string canonical_if_complete(std::string_view candidate, std::string_view target,
                                  ViMethod method);
// The word after key when that key leads towards target; nothing when it does not. A horn key
// that `apply_key` places elsewhere puts the horn where the target has it ("uơ" as well as "ươ").
std::optional<std::string> feed_toward_target(std::string_view current, std::string_view target,
                                              char32_t key, ViMethod method);
// The next key to press to bring current towards target.
std::optional<char32_t> next_key_hint(std::string_view current, std::string_view target,
                                      ViMethod method);
// The plain key behind a letter that an operating-system input method produced from English keys.
std::optional<char32_t> english_key_from_ime(char32_t c, std::string_view expected);

} // namespace qw::vi
