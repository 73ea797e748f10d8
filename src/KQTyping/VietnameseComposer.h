#pragma once
// The typing kit's own Vietnamese input: letters are typed plainly and marks are added by later
// keys after the Telex or VNI convention, or the learner types without marks. One word at a time.
// The study engine has its own composition with its own rules; the two share no code.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kqtyping {

enum class VietnameseInputMethod { telex, vni, withoutTones };

inline constexpr std::array<VietnameseInputMethod, 3> allVietnameseInputMethods = {
    VietnameseInputMethod::telex, VietnameseInputMethod::vni, VietnameseInputMethod::withoutTones};

// "telex", "vni", "withoutTones"; reading accepts exactly these texts.
std::string_view rawValue(VietnameseInputMethod method);
std::optional<VietnameseInputMethod> vietnameseInputMethodFromRaw(std::string_view raw);
// "Telex", "VNI", "Không dấu".
std::string_view label(VietnameseInputMethod method);
void to_json(nlohmann::json &j, VietnameseInputMethod method);
void to_json(nlohmann::ordered_json &j, VietnameseInputMethod method);
void from_json(const nlohmann::json &j, VietnameseInputMethod &method); // throws on other texts

namespace VietnameseComposer {

enum class Shape { plain = 0, circumflex = 1, breve = 2, horn = 3, stroke = 4 };
enum class Tone { none = 0, acute = 1, grave = 2, hook = 3, tilde = 4, dot = 5 };

std::optional<Shape> shapeFromRaw(int raw);
std::optional<Tone> toneFromRaw(int raw);

// One letter taken apart. `base` is the lower-case base letter (one character).
struct Parts {
    std::string base;
    Shape shape = Shape::plain;
    Tone tone = Tone::none;
    bool upper = false;
    bool operator==(const Parts &) const = default;
};

// Characters are grapheme clusters given as UTF-8 text.
Parts decompose(std::string_view ch);
// Nothing when the mark cannot stand on that letter.
std::optional<std::string> compose(std::string_view base, Shape shape, Tone tone, bool upper);
bool isVietnameseVowel(std::string_view ch);
// The word after one more key typed with the method.
std::string applyKey(std::string_view word, std::string_view key, VietnameseInputMethod method);

// Matching of a composed word against a known target word.

// The text without tone and shape marks (đ becomes d), case kept.
std::string stripDiacritics(std::string_view text);
bool isWordComplete(std::string_view word, std::string_view target, VietnameseInputMethod method);
bool isCompatiblePrefix(std::string_view prefix, std::string_view target,
                        VietnameseInputMethod method);
// Whether `from` can become `to` by adding marks.
bool canTransform(std::string_view from, std::string_view to);
// The new word when the key leads toward the target, else nothing. A horn key that `applyKey`
// places elsewhere puts the horn where the target has it ("uơ" as well as "ươ").
std::optional<std::string> feedTowardTarget(std::string_view buffer, std::string_view targetWord,
                                            std::string_view key, VietnameseInputMethod method);
// The key that a system input method turned into `replacedChar`, given the expected key.
std::optional<std::string> englishKeyFromIME(std::string_view replacedChar,
                                             std::string_view expected);

} // namespace VietnameseComposer
} // namespace kqtyping
