/*
 * Adds one typed key to a word, either as a tone or shape mark on a letter already there or as a
 * plain character at the end. applyKey normalizes the word, splits it into letters and hands them
 * to the Telex or VNI rules, which edit the letters in place and report whether they changed any.
 * Each edit takes a letter apart with decompose and rebuilds it with compose, so both read the
 * same pair of lookup tables. Those tables are built once from vowelRows and are the only state
 * kept between calls.
 */
#include "KQTyping/VietnameseComposer.h"

#include "Foundation/JsonRead.h"

#include <unordered_map>
#include <vector>

#include "KQTyping/UnicodeText.h"

namespace kqtyping {

std::string_view rawValue(VietnameseInputMethod method) {
    switch (method) {
    case VietnameseInputMethod::telex:
        return "telex";
    case VietnameseInputMethod::vni:
        return "vni";
    case VietnameseInputMethod::withoutTones:
        return "withoutTones";
    }
    return "telex";
}

// Searches through rawValue instead of a second list, so reading and writing cannot drift apart.
// The comparison is case-sensitive: "Telex" gives nothing.
std::optional<VietnameseInputMethod> vietnameseInputMethodFromRaw(std::string_view raw) {
    for (VietnameseInputMethod m : allVietnameseInputMethods)
        if (rawValue(m) == raw)
            return m;
    return std::nullopt;
}

std::string_view label(VietnameseInputMethod method) {
    switch (method) {
    case VietnameseInputMethod::telex:
        return "Telex";
    case VietnameseInputMethod::vni:
        return "VNI";
    case VietnameseInputMethod::withoutTones:
        return "Không dấu";
    }
    return "Telex";
}

void to_json(nlohmann::json &j, VietnameseInputMethod method) {
    j = std::string(rawValue(method));
}

// nlohmann::json and nlohmann::ordered_json are different types, so each needs its own overload.
void to_json(nlohmann::ordered_json &j, VietnameseInputMethod method) {
    j = std::string(rawValue(method));
}

void from_json(const nlohmann::json &j, VietnameseInputMethod &method) {
    method = foundation::json::readEnumWith(j, vietnameseInputMethodFromRaw);
}

namespace VietnameseComposer {
namespace {

struct Row {
    const char *base;
    Shape shape;
    std::array<const char *, 6> lowers; // tones none, acute, grave, hook, tilde, dot
};

// The position in lowers is cast straight to Tone, so each row must keep the order of that enum.
const std::array<Row, 12> vowelRows = {{
    {"a", Shape::plain, {"a", "á", "à", "ả", "ã", "ạ"}},
    {"a", Shape::breve, {"ă", "ắ", "ằ", "ẳ", "ẵ", "ặ"}},
    {"a", Shape::circumflex, {"â", "ấ", "ầ", "ẩ", "ẫ", "ậ"}},
    {"e", Shape::plain, {"e", "é", "è", "ẻ", "ẽ", "ẹ"}},
    {"e", Shape::circumflex, {"ê", "ế", "ề", "ể", "ễ", "ệ"}},
    {"i", Shape::plain, {"i", "í", "ì", "ỉ", "ĩ", "ị"}},
    {"o", Shape::plain, {"o", "ó", "ò", "ỏ", "õ", "ọ"}},
    {"o", Shape::circumflex, {"ô", "ố", "ồ", "ổ", "ỗ", "ộ"}},
    {"o", Shape::horn, {"ơ", "ớ", "ờ", "ở", "ỡ", "ợ"}},
    {"u", Shape::plain, {"u", "ú", "ù", "ủ", "ũ", "ụ"}},
    {"u", Shape::horn, {"ư", "ứ", "ừ", "ử", "ữ", "ự"}},
    {"y", Shape::plain, {"y", "ý", "ỳ", "ỷ", "ỹ", "ỵ"}},
}};

std::string firstChar(const std::string &text, std::string_view fallback) {
    auto chars = unicode::graphemes(text);
    return chars.empty() ? std::string(fallback) : chars.front();
}

// Returns a single character even if upper-casing yields more than one, and the input itself if it
// yields none.
std::string upperChar(std::string_view ch) {
    return firstChar(unicode::upper(ch), ch);
}

// The lookup key for a marked letter: "a", circumflex (1) and grave (2) give "a:1:2", which finds
// "ầ".
std::string encodeKey(std::string_view base, Shape shape, Tone tone) {
    return std::string(base) + ":" + std::to_string(int(shape)) + ":" + std::to_string(int(tone));
}

// decode holds both cases of each letter, encode only the lower-case forms; compose does the
// upper-casing.
struct Tables {
    std::unordered_map<std::string, Parts> decode;
    std::unordered_map<std::string, std::string> encode;

    Tables() {
        for (const Row &row : vowelRows)
            for (int t = 0; t < 6; ++t) {
                const std::string form = row.lowers[std::size_t(t)];
                decode[form] = Parts{row.base, row.shape, Tone(t), false};
                decode[upperChar(form)] = Parts{row.base, row.shape, Tone(t), true};
                encode[encodeKey(row.base, row.shape, Tone(t))] = form;
            }
        // đ has no toned forms, so a stroke combined with a tone finds no entry and compose
        // returns nothing.
        decode["đ"] = Parts{"d", Shape::stroke, Tone::none, false};
        decode["Đ"] = Parts{"d", Shape::stroke, Tone::none, true};
        encode[encodeKey("d", Shape::stroke, Tone::none)] = "đ";
        encode[encodeKey("d", Shape::plain, Tone::none)] = "d";
    }
};

const Tables &tables() {
    // Built on the first call and constant afterwards; the language makes this initialization
    // thread-safe.
    static const Tables t;
    return t;
}

bool isVowelBase(std::string_view base) {
    return base == "a" || base == "e" || base == "i" || base == "o" || base == "u" || base == "y";
}

using Chars = std::vector<std::string>;

// Takes a signed index so that callers can ask for the neighbours of the first and last letters;
// outside the word the base is empty and matches no letter.
std::string baseAt(const Chars &chars, int i) {
    if (i < 0 || i >= int(chars.size()))
        return {};
    return decompose(chars[std::size_t(i)]).base;
}

// Chooses the letter that carries the tone. Vowels are collected first, then the rules run from
// the most specific to the default, so their order matters. Nothing is returned for a word without
// a vowel.
std::optional<std::size_t> mainVowelIndex(const Chars &chars) {
    std::vector<std::size_t> candidates;
    for (std::size_t p = 0; p < chars.size(); ++p) {
        const std::string base = decompose(chars[p]).base;
        if (!isVowelBase(base))
            continue;
        const int i = int(p);
        const bool vowelAfter = isVowelBase(baseAt(chars, i + 1));
        // The u or i is skipped only when another vowel follows: in "gia" the tone goes to the a,
        // while in "gi" the i is the only vowel and must stay a candidate to give "gì".
        if (p > 0 && vowelAfter &&
            ((base == "u" && baseAt(chars, i - 1) == "q") ||
             (base == "i" && baseAt(chars, i - 1) == "g")))
            continue; // part of the initial qu / gi
        candidates.push_back(p);
    }
    if (candidates.empty())
        return std::nullopt;
    if (candidates.size() == 1)
        return candidates[0];
    // A vowel with a shape mark outranks a plain one, and the last such vowel wins: in "ươ" the
    // tone goes on the ơ, as in "được".
    std::optional<std::size_t> lastShaped;
    for (std::size_t p : candidates) {
        const Shape s = decompose(chars[p]).shape;
        if (s == Shape::circumflex || s == Shape::breve || s == Shape::horn)
            lastShaped = p;
    }
    if (lastShaped)
        return lastShaped;
    // Of three vowels the middle one takes the tone, as in "ngoài".
    if (candidates.size() >= 3)
        return candidates[1];
    // Something follows the second vowel, so the tone goes there: "toan" becomes "toàn".
    if (candidates[1] != chars.size() - 1)
        return candidates[1];
    const std::string a = decompose(chars[candidates[0]]).base;
    const std::string b = decompose(chars[candidates[1]]).base;
    // For two vowels at the end of the word, oa, oe and uy put the tone on the second ("hoà",
    // "tuý"); other pairs put it on the first ("mùa", "tài").
    if ((a == "o" && (b == "a" || b == "e")) || (a == "u" && b == "y"))
        return candidates[1];
    return candidates[0];
}

// Changes only the shape and keeps tone and case, so "á" with a breve becomes "ắ". The letter
// stays untouched when it cannot take the shape or already has it.
bool reshape(std::string &ch, Shape shape) {
    const Parts p = decompose(ch);
    auto c = compose(p.base, shape, p.tone, p.upper);
    if (!c || *c == ch)
        return false;
    ch = *c;
    return true;
}

bool setTone(Chars &chars, Tone tone) {
    const auto main = mainVowelIndex(chars);
    if (!main)
        return false;
    // Repeating a tone counts as no change, so applyKey appends the key: "cá" and "s" give "cás".
    if (decompose(chars[*main]).tone == tone)
        return false;
    // A word keeps one tone, so the old ones are cleared before the new one is set. With "hóa" and
    // "f" the ó loses its acute and the a gains the grave, giving "hoà".
    for (std::string &ch : chars) {
        const Parts p = decompose(ch);
        if (p.tone != Tone::none)
            if (auto c = compose(p.base, p.shape, Tone::none, p.upper))
                ch = *c;
    }
    const Parts p = decompose(chars[*main]);
    auto c = compose(p.base, p.shape, tone, p.upper);
    if (!c)
        return false;
    chars[*main] = *c;
    return true;
}

// Looks at the shape only; a toned letter such as "ú" still counts as plain.
bool isPlain(const std::string &ch, std::string_view base) {
    const Parts p = decompose(ch);
    return p.base == base && p.shape == Shape::plain;
}

// Tries the pair uo, then ua, then single letters from the right. The pairs must come first:
// otherwise "mua" with "w" would put a breve on the a instead of giving "mưa".
bool applyHornOrBreve(Chars &chars, bool allowBreve, bool allowHorn) {
    const std::size_t n = chars.size();
    if (allowHorn && n >= 2) {
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const Parts u = decompose(chars[k]), o = decompose(chars[k + 1]);
            // One plain letter is enough, so a half-marked "ưo" is completed to "ươ".
            if (u.base == "u" && o.base == "o" &&
                (u.shape == Shape::plain || o.shape == Shape::plain)) {
                // After q the u belongs to the consonant: the o takes the horn alone (quơ).
                const bool afterQ = k > 0 && decompose(chars[k - 1]).base == "q";
                bool changed = false;
                if (u.shape == Shape::plain && !afterQ)
                    changed |= reshape(chars[k], Shape::horn);
                if (o.shape == Shape::plain)
                    changed |= reshape(chars[k + 1], Shape::horn);
                if (changed)
                    return true;
                // Reached only after q when the o already has a shape; the passes below then
                // decide.
                break;
            }
        }
        for (std::size_t k = 0; k + 1 < n; ++k) {
            // In "qua" the u is part of the consonant, so this pass leaves the word to the next
            // one, where Telex "w" gives "quă".
            if (isPlain(chars[k], "u") && decompose(chars[k + 1]).base == "a" &&
                !(k > 0 && decompose(chars[k - 1]).base == "q")) {
                if (reshape(chars[k], Shape::horn))
                    return true;
                break;
            }
        }
    }
    for (std::size_t k = n; k-- > 0;) {
        if (allowHorn && (isPlain(chars[k], "u") || isPlain(chars[k], "o"))) {
            if (decompose(chars[k]).base == "u" && k > 0 && decompose(chars[k - 1]).base == "q")
                continue;
            return reshape(chars[k], Shape::horn);
        }
        if (allowBreve && isPlain(chars[k], "a"))
            return reshape(chars[k], Shape::breve);
    }
    return false;
}

// The last plain letter with one of the bases gets the shape.
bool shapeLast(Chars &chars, std::initializer_list<std::string_view> bases, Shape shape) {
    for (std::size_t k = chars.size(); k-- > 0;) {
        const Parts p = decompose(chars[k]);
        // Letters that already have a shape are passed over, so "d" typed after "đ" finds no plain
        // d and is appended.
        if (p.shape != Shape::plain)
            continue;
        for (std::string_view b : bases)
            if (p.base == b)
                return reshape(chars[k], shape);
    }
    return false;
}

// Expects the key in lower case, as applyKey passes it. False means that the key is an ordinary
// letter here or that its mark changed nothing.
bool applyTelex(Chars &chars, std::string_view key) {
    if (key == "s")
        return setTone(chars, Tone::acute);
    if (key == "f")
        return setTone(chars, Tone::grave);
    if (key == "r")
        return setTone(chars, Tone::hook);
    if (key == "x")
        return setTone(chars, Tone::tilde);
    if (key == "j")
        return setTone(chars, Tone::dot);
    if (key == "z")
        return setTone(chars, Tone::none);
    if (key == "d")
        return shapeLast(chars, {"d"}, Shape::stroke);
    // The circumflex key works only on its own letter but need not stand next to it: "tuoi" and
    // "o" give "tuôi".
    if (key == "a" || key == "e" || key == "o")
        return shapeLast(chars, {key}, Shape::circumflex);
    if (key == "w")
        return applyHornOrBreve(chars, true, true);
    return false;
}

bool applyVNI(Chars &chars, std::string_view key) {
    if (key.size() != 1 || key[0] < '0' || key[0] > '9')
        return false;
    switch (key[0]) {
    case '0':
        return setTone(chars, Tone::none);
    case '6':
        return shapeLast(chars, {"a", "e", "o"}, Shape::circumflex);
    case '7':
        return applyHornOrBreve(chars, false, true);
    case '8':
        return applyHornOrBreve(chars, true, false);
    case '9':
        return shapeLast(chars, {"d"}, Shape::stroke);
    default:
        // The digits 1 to 5 equal the Tone values, so '3' becomes Tone::hook. The cases above take
        // all the other digits.
        return setTone(chars, Tone(key[0] - '0'));
    }
}

} // namespace

// The bounds must follow the enum, since the cast itself checks nothing.
std::optional<Shape> shapeFromRaw(int raw) {
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return Shape(raw);
}

std::optional<Tone> toneFromRaw(int raw) {
    if (raw < 0 || raw > 5)
        return std::nullopt;
    return Tone(raw);
}

// Takes the first character of the text apart. Characters outside the table come back as their own
// lower-case base with no marks, so consonants can be compared by base too; empty text gives an
// empty base.
Parts decompose(std::string_view ch) {
    const auto &decode = tables().decode;
    // Typed keys and text characters are nearly always one ASCII byte or one letter of the
    // table already composed: those need no normalizing or grapheme walk.
    if (auto it = decode.find(std::string(ch)); it != decode.end())
        return it->second;
    if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x80) {
        const char lower = ch[0] >= 'A' && ch[0] <= 'Z' ? char(ch[0] - 'A' + 'a') : ch[0];
        return Parts{std::string(1, lower), Shape::plain, Tone::none, lower != ch[0]};
    }
    // Reached by letters written with separate combining marks, which match the table only once
    // composed, and by other non-ASCII characters.
    const std::string c = firstChar(unicode::nfc(ch), ch);
    if (auto it = decode.find(c); it != decode.end())
        return it->second;
    const std::string lower = firstChar(unicode::lower(c), c);
    return Parts{lower, Shape::plain, Tone::none, lower != c};
}

std::optional<std::string> compose(std::string_view base, Shape shape, Tone tone, bool upper) {
    const auto &encode = tables().encode;
    if (auto it = encode.find(encodeKey(base, shape, tone)); it != encode.end())
        return upper ? upperChar(it->second) : it->second;
    // Without marks any base passes through, so "b" in upper case gives "B"; a mark that has no
    // table entry, such as a horn on i, gives nothing.
    if (shape != Shape::plain || tone != Tone::none)
        return std::nullopt;
    return upper ? upperChar(base) : std::string(base);
}

bool isVietnameseVowel(std::string_view ch) {
    return isVowelBase(decompose(ch).base);
}

std::string applyKey(std::string_view word, std::string_view key, VietnameseInputMethod method) {
    if (method == VietnameseInputMethod::withoutTones)
        return std::string(word) + std::string(key);
    Chars chars = unicode::graphemes(unicode::nfc(word));
    // The rules see the lower-case key, but an unused key is appended as typed: "S" turns "an"
    // into "án" and "b" into "bS".
    const std::string lowered = firstChar(unicode::lower(key), key);
    const bool changed = method == VietnameseInputMethod::telex ? applyTelex(chars, lowered)
                                                                : applyVNI(chars, lowered);
    std::string out = unicode::join(chars);
    if (!changed)
        out += key;
    return out;
}

// Characters outside the table are copied unchanged, so "Đường" becomes "Duong".
std::string stripDiacritics(std::string_view text) {
    std::string out;
    const auto &decode = tables().decode;
    for (const std::string &ch : unicode::graphemes(unicode::nfc(text))) {
        if (auto it = decode.find(ch); it != decode.end())
            out += it->second.upper ? upperChar(it->second.base) : it->second.base;
        else
            out += ch;
    }
    return out;
}

} // namespace VietnameseComposer
} // namespace kqtyping
