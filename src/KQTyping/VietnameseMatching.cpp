// Matching a word being composed against its known target word.
#include "KQTyping/VietnameseComposer.h"

#include <vector>

#include "KQTyping/TypeText.h"
#include "KQTyping/UnicodeText.h"

namespace kqtyping::VietnameseComposer {
namespace {

using Chars = std::vector<std::string>;

// Both words are normalized the same way, so that equal indexes mean corresponding letters.
Chars charsOf(std::string_view text) {
    return unicode::graphemes(unicode::nfc(text));
}

// True when both words have the same letters and shapes and one equal tone, wherever it sits:
// "hòa" matches "hoà". Case is ignored.
bool isTonePlacementEquivalent(const Chars &word, const Chars &target) {
    if (word.size() != target.size())
        return false;
    Tone wordTone = Tone::none, targetTone = Tone::none;
    int wordToned = 0, targetToned = 0;
    for (std::size_t k = 0; k < word.size(); ++k) {
        const Parts w = decompose(word[k]), t = decompose(target[k]);
        if (w.base != t.base || w.shape != t.shape)
            return false;
        if (w.tone != Tone::none) {
            wordTone = w.tone;
            ++wordToned;
        }
        if (t.tone != Tone::none) {
            targetTone = t.tone;
            ++targetToned;
        }
    }
    if (wordToned > 1 || targetToned > 1)
        return false;
    // Two words without a tone give false here; isWordComplete covers them with its direct
    // comparison.
    return wordToned == 1 && wordTone == targetTone;
}

// The gate for each candidate built from a typed key. A finished word is returned in the target's
// own spelling, so "hòa" typed for "hoà" comes back as "hoà", with the target's case and tone
// position.
std::optional<std::string> completeOr(const std::string &candidate, std::string_view target,
                                      VietnameseInputMethod method) {
    if (!isCompatiblePrefix(candidate, target, method))
        return std::nullopt;
    if (isWordComplete(candidate, target, method))
        return unicode::nfc(target);
    return candidate;
}

// The marks a shape key gives, one bit per shape; a Telex circumflex only on its own letter.
struct KeyMarks {
    // The shape's enum value is the bit position: horn (3) is 8 and breve (2) is 4.
    unsigned bits = 0;
    std::string circumflexBase; // empty: any of a, e, o

    // False for a plain target letter, because marksOf sets no bit for Shape::plain.
    bool gives(const Parts &target) const {
        if (!(bits & (1u << static_cast<unsigned>(target.shape))))
            return false;
        return target.shape != Shape::circumflex || circumflexBase.empty() ||
               circumflexBase == target.base;
    }
};

constexpr unsigned bit(Shape s) {
    return 1u << static_cast<unsigned>(s);
}

KeyMarks marksOf(std::string_view key, VietnameseInputMethod method) {
    const std::string k = unicode::lower(key);
    if (method == VietnameseInputMethod::vni) {
        if (k == "6")
            return {bit(Shape::circumflex), {}};
        if (k == "7")
            return {bit(Shape::horn), {}};
        if (k == "8")
            return {bit(Shape::breve), {}};
        if (k == "9")
            return {bit(Shape::stroke), {}};
        return {};
    }
    // The Telex "w" stands for both horn and breve; the target letter decides which one applies.
    if (k == "w")
        return {bit(Shape::horn) | bit(Shape::breve), {}};
    if (k == "d")
        return {bit(Shape::stroke), {}};
    if (k == "a" || k == "e" || k == "o")
        return {bit(Shape::circumflex), k};
    // Tone keys and ordinary letters end with no bits set, which makes feedTowardTarget skip
    // marksAsTarget.
    return {};
}

// The key's mark on every plain letter that the target marks so. `applyKey` alone marks one place
// by its own rule (both letters of "uo", the last u of "uu", the o before a, the last d), which
// leaves "thuở", "hưu", "quoắt" and "HĐND" typed with the mark last out of reach.
std::optional<std::string> marksAsTarget(const std::string &buffer, const Chars &target,
                                         const KeyMarks &key) {
    Chars chars = charsOf(buffer);
    bool changed = false;
    for (std::size_t k = 0; k < chars.size() && k < target.size(); ++k) {
        const Parts a = decompose(chars[k]), t = decompose(target[k]);
        // Only a letter that is still plain and has the target's base is marked. For "thuỏ", "w"
        // and the target "thuở", the u is left alone because the target has it plain, and the ỏ
        // becomes ở.
        if (a.shape != Shape::plain || a.base != t.base || !key.gives(t))
            continue;
        // Tone and case come from the typed letter, only the shape from the target.
        if (auto c = compose(a.base, t.shape, a.tone, a.upper)) {
            chars[k] = *c;
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    return unicode::join(chars);
}

} // namespace

// Case is ignored for each method. Without tones the marks of both words are dropped first;
// otherwise they must agree, except for the position of the tone.
bool isWordComplete(std::string_view word, std::string_view target, VietnameseInputMethod method) {
    const std::string w = unicode::nfc(word), t = unicode::nfc(target);
    if (method == VietnameseInputMethod::withoutTones)
        return unicode::lower(stripDiacritics(w)) == unicode::lower(stripDiacritics(t));
    return unicode::lower(w) == unicode::lower(t) ||
           isTonePlacementEquivalent(charsOf(w), charsOf(t));
}

// Tells whether the typed text can still grow into the target. Marks may be missing, since later
// keys can add them, but may not be wrong: "duo" fits "được", while "dô" does not.
bool isCompatiblePrefix(std::string_view prefix, std::string_view target,
                        VietnameseInputMethod method) {
    const Chars p = charsOf(prefix), t = charsOf(target);
    if (t.size() < p.size())
        return false;
    if (method == VietnameseInputMethod::withoutTones) {
        for (std::size_t k = 0; k < p.size(); ++k)
            if (decompose(p[k]).base != decompose(t[k]).base)
                return false;
        return true;
    }
    if (p.size() == t.size() && isTonePlacementEquivalent(p, t))
        return true;
    // Only the target's tone matters, not the letter it sits on. Typing "hò" toward "hoàn" must
    // pass although the target has its grave on the a; once the n arrives, completeOr returns
    // "hoàn".
    Tone targetTone = Tone::none;
    for (const std::string &ch : t)
        if (Tone tone = decompose(ch).tone; tone != Tone::none) {
            targetTone = tone;
            break;
        }
    int toned = 0;
    for (std::size_t k = 0; k < p.size(); ++k) {
        const Parts a = decompose(p[k]), b = decompose(t[k]);
        if (a.base != b.base)
            return false;
        if (a.shape != Shape::plain && a.shape != b.shape)
            return false;
        // The count rises only for a tone that matches, and a second toned letter ends the match.
        if (a.tone != Tone::none && (a.tone != targetTone || ++toned > 1))
            return false;
    }
    return true;
}

// Compares one letter with another, ignoring case: "a" can become "ắ", but "â" cannot, because its
// shape would have to change.
bool canTransform(std::string_view from, std::string_view to) {
    const Parts a = decompose(from), b = decompose(to);
    return a.base == b.base && (a.shape == Shape::plain || a.shape == b.shape) &&
           (a.tone == Tone::none || a.tone == b.tone);
}

// Tries the readings of the key in a fixed order and returns the first that fits the target: a
// literal letter, the mark as applyKey places it, the mark where the target has it, and last a
// Telex "w" standing for ư.
std::optional<std::string> feedTowardTarget(std::string_view buffer, std::string_view targetWord,
                                            std::string_view key, VietnameseInputMethod method) {
    const Chars target = charsOf(targetWord);
    const std::string buf = unicode::nfc(buffer);
    const std::size_t n = charsOf(buf).size();

    if (method == VietnameseInputMethod::withoutTones) {
        // Appends the target's own letter with its marks and case, so "d" typed toward "đi" gives
        // "đ".
        if (n < target.size() && decompose(key).base == decompose(target[n]).base)
            return buf + target[n];
        return std::nullopt;
    }
    // The literal reading comes first because a mark key may be a real letter: toward "xoong",
    // "xo" and "o" must give "xoo", not "xô".
    if (n < target.size())
        if (auto r = completeOr(buf + std::string(key), targetWord, method))
            return r;
    if (!buf.empty()) {
        const std::string composed = applyKey(buf, key, method);
        // An unchanged letter count shows that the key was used as a mark; an appended key was
        // already tried above.
        if (composed != buf && charsOf(composed).size() == n)
            if (auto r = completeOr(composed, targetWord, method))
                return r;
    }
    if (const KeyMarks km = marksOf(key, method); !buf.empty() && km.bits != 0)
        if (auto marked = marksAsTarget(buf, target, km))
            if (auto r = completeOr(*marked, targetWord, method))
                return r;
    if (method == VietnameseInputMethod::vni)
        return std::nullopt;
    // Only Telex gets this far. With "t" typed toward "từ", "w" finds no letter to mark and adds
    // "ư"; the tone is left for a later key.
    if (unicode::lower(key) == "w" && n < target.size()) {
        const Parts t = decompose(target[n]);
        if (t.base == "u" && t.shape == Shape::horn)
            return completeOr(buf + (t.upper ? "Ư" : "ư"), targetWord,
                              VietnameseInputMethod::telex);
    }
    return std::nullopt;
}

// Works backwards from a marked letter to the keys that could have produced it, in both Telex and
// VNI. For "ấ" the candidates are s, 1, a and 6, and the one equal to the expected key is
// returned.
std::optional<std::string> englishKeyFromIME(std::string_view replacedChar,
                                             std::string_view expected) {
    const Parts p = decompose(replacedChar);
    // A letter without marks shows no mark key to recover.
    if (p.shape == Shape::plain && p.tone == Tone::none)
        return std::nullopt;
    std::vector<std::string> keys;
    switch (p.tone) {
    case Tone::acute:
        keys = {"s", "1"};
        break;
    case Tone::grave:
        keys = {"f", "2"};
        break;
    case Tone::hook:
        keys = {"r", "3"};
        break;
    case Tone::tilde:
        keys = {"x", "4"};
        break;
    case Tone::dot:
        keys = {"j", "5"};
        break;
    case Tone::none:
        break;
    }
    // Runs in addition to the tone switch, since one letter can carry both kinds of mark.
    switch (p.shape) {
    case Shape::circumflex:
        keys.insert(keys.end(), {p.base, "6"});
        break;
    case Shape::breve:
        keys.insert(keys.end(), {"w", "8"});
        break;
    case Shape::horn:
        keys.insert(keys.end(), {"w", "7"});
        break;
    case Shape::stroke:
        keys.insert(keys.end(), {"d", "9"});
        break;
    case Shape::plain:
        break;
    }
    const std::string want = TypeText::norm(expected);
    for (const std::string &k : keys)
        if (TypeText::norm(k) == want)
            return k;
    return std::nullopt;
}

} // namespace kqtyping::VietnameseComposer
