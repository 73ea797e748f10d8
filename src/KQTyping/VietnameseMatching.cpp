// Matching a word being composed against its known target word.
#include "KQTyping/VietnameseComposer.h"

#include <vector>

#include "KQTyping/TypeText.h"
#include "KQTyping/UnicodeText.h"

namespace kqtyping::VietnameseComposer {
namespace {

using Chars = std::vector<std::string>;

Chars charsOf(std::string_view text) {
    return unicode::graphemes(unicode::nfc(text));
}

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
    return wordToned == 1 && wordTone == targetTone;
}

std::optional<std::string> completeOr(const std::string &candidate, std::string_view target,
                                      VietnameseInputMethod method) {
    if (!isCompatiblePrefix(candidate, target, method))
        return std::nullopt;
    if (isWordComplete(candidate, target, method))
        return unicode::nfc(target);
    return candidate;
}

bool isHornKey(std::string_view key, VietnameseInputMethod method) {
    return method == VietnameseInputMethod::vni ? key == "7" : unicode::lower(key) == "w";
}

// The horn on every plain u or o that the target horns. `applyKey` alone horns both letters of
// "uo" and the last u of "uu", which leaves "thuở", "quơ" and "hưu" out of reach.
std::optional<std::string> hornAsTarget(const std::string &buffer, const Chars &target) {
    Chars chars = charsOf(buffer);
    bool changed = false;
    for (std::size_t k = 0; k < chars.size() && k < target.size(); ++k) {
        const Parts a = decompose(chars[k]), t = decompose(target[k]);
        if (a.shape != Shape::plain || t.shape != Shape::horn || a.base != t.base)
            continue;
        if (auto c = compose(a.base, Shape::horn, a.tone, a.upper)) {
            chars[k] = *c;
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    return unicode::join(chars);
}

} // namespace

bool isWordComplete(std::string_view word, std::string_view target, VietnameseInputMethod method) {
    const std::string w = unicode::nfc(word), t = unicode::nfc(target);
    if (method == VietnameseInputMethod::withoutTones)
        return unicode::lower(stripDiacritics(w)) == unicode::lower(stripDiacritics(t));
    return unicode::lower(w) == unicode::lower(t) ||
           isTonePlacementEquivalent(charsOf(w), charsOf(t));
}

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
        if (a.tone != Tone::none && (a.tone != targetTone || ++toned > 1))
            return false;
    }
    return true;
}

bool canTransform(std::string_view from, std::string_view to) {
    const Parts a = decompose(from), b = decompose(to);
    return a.base == b.base && (a.shape == Shape::plain || a.shape == b.shape) &&
           (a.tone == Tone::none || a.tone == b.tone);
}

std::optional<std::string> feedTowardTarget(std::string_view buffer, std::string_view targetWord,
                                            std::string_view key, VietnameseInputMethod method) {
    const Chars target = charsOf(targetWord);
    const std::string buf = unicode::nfc(buffer);
    const std::size_t n = charsOf(buf).size();

    if (method == VietnameseInputMethod::withoutTones) {
        if (n < target.size() && decompose(key).base == decompose(target[n]).base)
            return buf + target[n];
        return std::nullopt;
    }
    if (n < target.size())
        if (auto r = completeOr(buf + std::string(key), targetWord, method))
            return r;
    if (!buf.empty()) {
        const std::string composed = applyKey(buf, key, method);
        if (composed != buf && charsOf(composed).size() == n)
            if (auto r = completeOr(composed, targetWord, method))
                return r;
    }
    if (!buf.empty() && isHornKey(key, method))
        if (auto horned = hornAsTarget(buf, target))
            if (auto r = completeOr(*horned, targetWord, method))
                return r;
    if (method == VietnameseInputMethod::vni)
        return std::nullopt;
    if (unicode::lower(key) == "w" && n < target.size()) {
        const Parts t = decompose(target[n]);
        if (t.base == "u" && t.shape == Shape::horn)
            return completeOr(buf + (t.upper ? "Ư" : "ư"), targetWord,
                              VietnameseInputMethod::telex);
    }
    return std::nullopt;
}

std::optional<std::string> englishKeyFromIME(std::string_view replacedChar,
                                             std::string_view expected) {
    const Parts p = decompose(replacedChar);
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
