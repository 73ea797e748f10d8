/*
 * Takes Vietnamese letters apart into base, modifier, tone and case, puts them together again, and
 * on that footing types words with Telex or VNI keys. Text enters through chars(), one scalar per
 * letter, and decompose() and compose() work against one table that is indexed once and then only
 * read. apply_key() follows the typing rules with no goal in mind; feed_toward_target() tries a
 * key in several ways and keeps the first result that is_compatible_prefix() accepts.
 */
#include "qw/vi.h"

#include <algorithm>
#include <array>
#include <utility>

#include "qw/text.h"
#include "unicode.h"

namespace qw::vi {

namespace {

struct Row {
    char32_t base;
    Modifier modifier;
    const char32_t *letters; // the six tones, lower case
};

// The position in a string is the tone number: 0 none, 1 acute, 2 grave, 3 hook above, 4 tilde, 5
// dot below. apply_key() and kTelexTones count on this order.
constexpr std::array<Row, 12> kRows{{
    {U'a', Modifier::None, U"aáàảãạ"},
    {U'a', Modifier::Breve, U"ăắằẳẵặ"},
    {U'a', Modifier::Circumflex, U"âấầẩẫậ"},
    {U'e', Modifier::None, U"eéèẻẽẹ"},
    {U'e', Modifier::Circumflex, U"êếềểễệ"},
    {U'i', Modifier::None, U"iíìỉĩị"},
    {U'o', Modifier::None, U"oóòỏõọ"},
    {U'o', Modifier::Circumflex, U"ôốồổỗộ"},
    {U'o', Modifier::Horn, U"ơớờởỡợ"},
    {U'u', Modifier::None, U"uúùủũụ"},
    {U'u', Modifier::Horn, U"ưứừửữự"},
    {U'y', Modifier::None, U"yýỳỷỹỵ"},
}};

constexpr char32_t kDStroke = 0x0111, kDStrokeUpper = 0x0110;

// Every letter of the table in both cases, sorted by scalar for lookup.
const std::vector<std::pair<char32_t, Letter>> &letter_index() {
    // Built once, on the first call, and not changed afterwards, so find_letter() can hand out
    // pointers into it.
    static const std::vector<std::pair<char32_t, Letter>> index = [] {
        std::vector<std::pair<char32_t, Letter>> v;
        for (const Row &r : kRows) {
            for (Tone t = 0; t < 6; ++t) {
                const char32_t l = r.letters[t];
                v.push_back({l, {r.base, false, r.modifier, t}});
                const char32_t u = uni::first_upper(l);
                if (u != l)
                    v.push_back({u, {r.base, true, r.modifier, t}});
            }
        }
        v.push_back({kDStroke, {U'd', false, Modifier::Stroke, 0}});
        v.push_back({kDStrokeUpper, {U'd', true, Modifier::Stroke, 0}});
        // find_letter() does a binary search, and table order is not scalar order: ạ (U+1EA1) is
        // entered before ă (U+0103).
        std::sort(v.begin(), v.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        return v;
    }();
    return index;
}

const Letter *find_letter(char32_t c) {
    const auto &idx = letter_index();
    auto it = std::lower_bound(idx.begin(), idx.end(), c,
                               [](const auto &e, char32_t k) { return e.first < k; });
    return (it != idx.end() && it->first == c) ? &it->second : nullptr;
}

const Row *find_row(char32_t base, Modifier m) {
    for (const Row &r : kRows)
        if (r.base == base && r.modifier == m)
            return &r;
    return nullptr;
}

bool is_vowel(char32_t base) {
    return base == U'a' || base == U'e' || base == U'i' || base == U'o' || base == U'u' ||
           base == U'y';
}

char32_t base_at(const std::u32string &w, std::size_t i) {
    return decompose(w[i]).base;
}

// Replaces w[i] by its letter with another modifier or tone; false when no such letter exists.
bool set_letter(std::u32string &w, std::size_t i, Modifier m, Tone t) {
    const Letter l = decompose(w[i]);
    // The old letter's case is kept. An unchanged letter counts as failure, so that apply_key()
    // appends a key that had no effect.
    const auto c = compose(l.base, m, t, l.upper);
    if (!c || *c == w[i])
        return false;
    w[i] = *c;
    return true;
}

// Marks the last plain letter that fits and keeps its tone: a on "cám" gives "cấm". Letters with a
// modifier are passed over, so another o after "hô" is appended by apply_key().
bool circumflex(std::u32string &w, char32_t target, bool any_of_aeo) {
    for (std::size_t i = w.size(); i-- > 0;) {
        const Letter l = decompose(w[i]);
        if (l.modifier != Modifier::None)
            continue;
        const bool hit =
            any_of_aeo ? (l.base == U'a' || l.base == U'e' || l.base == U'o') : l.base == target;
        if (hit)
            return set_letter(w, i, Modifier::Circumflex, l.tone);
    }
    return false;
}

bool stroke(std::u32string &w) {
    for (std::size_t i = w.size(); i-- > 0;) {
        const Letter l = decompose(w[i]);
        if (l.base == U'd' && l.modifier == Modifier::None)
            return set_letter(w, i, Modifier::Stroke, 0);
    }
    return false;
}

bool after_q(const std::u32string &w, std::size_t i) {
    return i > 0 && base_at(w, i - 1) == U'q';
}

// Tries the pair "uo", then "ua", then the last single letter that may take a mark. Telex w allows
// both marks, VNI 7 the horn only, 8 the breve only. So w turns "duoc" into "dươc" and "mua" into
// "mưa", but "qua" reaches the last loop and becomes "quă".
bool horn_or_breve(std::u32string &w, bool breve_ok, bool horn_ok) {
    const std::size_t n = w.size();
    if (horn_ok && n >= 2) {
        // "uo" takes the horn on both letters (dươ, người), but after q the u belongs to the
        // consonant and the o takes it alone (quơ).
        for (std::size_t i = 1; i < n; ++i) {
            const Letter u = decompose(w[i - 1]);
            const Letter o = decompose(w[i]);
            if (u.base != U'u' || o.base != U'o')
                continue;
            if (u.modifier != Modifier::None && o.modifier != Modifier::None)
                continue;
            bool changed = false;
            if (u.modifier == Modifier::None && !after_q(w, i - 1))
                changed |= set_letter(w, i - 1, Modifier::Horn, u.tone);
            if (o.modifier == Modifier::None)
                changed |= set_letter(w, i, Modifier::Horn, o.tone);
            if (changed)
                return true;
        }
        // "ua" horns the u (mưa), except after q (qua).
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const Letter u = decompose(w[i]);
            if (u.base == U'u' && u.modifier == Modifier::None && base_at(w, i + 1) == U'a' &&
                !after_q(w, i))
                return set_letter(w, i, Modifier::Horn, u.tone);
        }
    }
    // From the end, the first plain letter that an allowed mark fits decides: on "hoa", w gives
    // "hoă" and VNI 7 gives "hơa".
    for (std::size_t i = n; i-- > 0;) {
        const Letter l = decompose(w[i]);
        if (l.modifier != Modifier::None)
            continue;
        if (horn_ok && l.base == U'o')
            return set_letter(w, i, Modifier::Horn, l.tone);
        if (horn_ok && l.base == U'u' && !after_q(w, i))
            return set_letter(w, i, Modifier::Horn, l.tone);
        if (breve_ok && l.base == U'a')
            return set_letter(w, i, Modifier::Breve, l.tone);
    }
    return false;
}

// Collects the vowels, chooses the one that carries the tone, clears old tones and sets the new
// one; tone 0 only clears. False means no vowel, or a chosen vowel that already has tone t, as
// with s on "má".
bool set_tone(std::u32string &w, Tone t) {
    const std::size_t n = w.size();
    std::vector<std::size_t> vowels;
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t b = base_at(w, i);
        if (!is_vowel(b))
            continue;
        // The u of "qu" and the i of "gi" are consonants before another vowel.
        const bool glide = i > 0 && ((b == U'u' && base_at(w, i - 1) == U'q') ||
                                     (b == U'i' && base_at(w, i - 1) == U'g'));
        // Without a vowel after it the letter still counts: f on "gi" gives "gì", while in "gia"
        // only the a is left and s gives "giá".
        if (glide && i + 1 < n && is_vowel(base_at(w, i + 1)))
            continue;
        vowels.push_back(i);
    }
    if (vowels.empty())
        return false;
    std::size_t pos = vowels[0];
    if (vowels.size() > 1) {
        // A vowel with a modifier takes the tone, the last one if there are several: in "ngươi"
        // that is ơ, so f gives "người".
        auto marked = std::find_if(vowels.rbegin(), vowels.rend(), [&](std::size_t i) {
            return decompose(w[i]).modifier != Modifier::None;
        });
        if (marked != vowels.rend()) {
            pos = *marked;
        } else if (vowels.size() == 2) {
            // Of two plain vowels the second takes the tone when a letter follows it ("toan" to
            // "toán") or in oa, oe and uy ("hoa" to "hoá"); otherwise the first does ("mua" to
            // "mùa").
            const char32_t a = base_at(w, vowels[0]), b = base_at(w, vowels[1]);
            const bool closed = vowels[1] + 1 < n;
            const bool pair = (a == U'o' && (b == U'a' || b == U'e')) || (a == U'u' && b == U'y');
            pos = (closed || pair) ? vowels[1] : vowels[0];
        } else {
            // With three or more it is the second: "ngoai" with f gives "ngoài".
            pos = vowels[1];
        }
    }
    if (decompose(w[pos]).tone == t)
        return false;
    // Old tones go first, so that a tone moves instead of being doubled: "hóa" with f becomes
    // "hoà".
    for (std::size_t i = 0; i < n; ++i) {
        const Letter l = decompose(w[i]);
        if (l.tone != 0)
            set_letter(w, i, l.modifier, 0);
    }
    const Letter c = decompose(w[pos]);
    set_letter(w, pos, c.modifier, t);
    return true; // the chosen vowel's tone differed, so the word changed
}

bool is_ascii_letter(char32_t k) {
    return k >= U'a' && k <= U'z';
}

std::u32string lowered(std::u32string s) {
    for (char32_t &c : s)
        c = lower(c);
    return s;
}

// The key that gives a letter modifier m: a Telex letter or a VNI digit; none for no modifier.
std::optional<char32_t> modifier_key(Modifier m, char32_t base, bool telex) {
    switch (m) {
    case Modifier::Circumflex:
        return telex ? base : U'6';
    case Modifier::Breve:
        return telex ? U'w' : U'8';
    case Modifier::Horn:
        return telex ? U'w' : U'7';
    case Modifier::Stroke:
        return telex ? U'd' : U'9';
    case Modifier::None:
        break;
    }
    return std::nullopt;
}

// The key that gives tone t (1..5): a Telex letter or a VNI digit.
char32_t tone_key(Tone t, bool telex) {
    // The ? only fills index 0; both callers check that the tone is not 0. The letters must stay
    // in step with the switch in apply_key().
    static constexpr char32_t kTelexTones[] = U"?sfrxj";
    return telex ? kTelexTones[t] : static_cast<char32_t>(U'0' + t);
}

// The marks a shape key gives, one bit per modifier; a Telex circumflex only on its own letter.
struct KeyMarks {
    unsigned bits = 0;
    char32_t circumflex_base = 0; // 0: any of a, e, o

    // True when the key can turn a plain letter into target. Telex a fits â but not ê; VNI 6
    // leaves circumflex_base at 0 and fits both. marks_of() sets no bit for Modifier::None, so an
    // unmarked target is refused.
    bool gives(const Letter &target) const {
        if (!(bits & (1u << static_cast<unsigned>(target.modifier))))
            return false;
        return target.modifier != Modifier::Circumflex || circumflex_base == 0 ||
               circumflex_base == target.base;
    }
};

constexpr unsigned bit(Modifier m) {
    return 1u << static_cast<unsigned>(m);
}

KeyMarks marks_of(char32_t key, ViMethod method) {
    const char32_t k = lower(key);
    if (method == ViMethod::Vni) {
        switch (k) {
        case U'6':
            return {bit(Modifier::Circumflex)};
        case U'7':
            return {bit(Modifier::Horn)};
        case U'8':
            return {bit(Modifier::Breve)};
        case U'9':
            return {bit(Modifier::Stroke)};
        default:
            return {};
        }
    }
    if (k == U'w')
        return {bit(Modifier::Horn) | bit(Modifier::Breve)};
    if (k == U'd')
        return {bit(Modifier::Stroke)};
    if (k == U'a' || k == U'e' || k == U'o')
        return {bit(Modifier::Circumflex), k};
    return {};
}

// The key's mark on every plain letter that the target marks so. The composition alone marks one
// place by its own rule (both letters of "uo", the last u of "uu", the o before a, the last d),
// which leaves "thuở", "hưu", "quoắt" and "HĐND" typed with the mark last out of reach.
std::optional<std::u32string> marks_as_target(const std::u32string &cur, const std::u32string &tb,
                                              KeyMarks key) {
    // A letter changes only where the target has the same base and a mark this key gives. For
    // "thuo" toward "thuở", w leaves the u alone and gives "thuơ", with the tone still to come.
    std::u32string r = cur;
    bool changed = false;
    for (std::size_t i = 0; i < r.size() && i < tb.size(); ++i) {
        const Letter a = decompose(r[i]), b = decompose(tb[i]);
        if (a.modifier == Modifier::None && a.base == b.base && key.gives(b))
            changed |= set_letter(r, i, b.modifier, a.tone);
    }
    if (!changed)
        return std::nullopt;
    return r;
}

int toned_count(std::u32string_view s) {
    int n = 0;
    for (char32_t c : s)
        n += decompose(c).tone != 0;
    return n;
}

} // namespace

char32_t lower(char32_t c) {
    return uni::first_lower(c);
}
char32_t upper(char32_t c) {
    return uni::first_upper(c);
}

Letter decompose(char32_t c) {
    if (const Letter *l = find_letter(c))
        return *l;
    // Reached by scalars outside the index. İ, whose lower case begins with i, still counts as
    // that letter; D ends below as base d with upper set, and 7 is its own base.
    const char32_t l = lower(c);
    if (l != c) {
        if (const Letter *hit = find_letter(l); hit && !hit->upper)
            return {hit->base, true, hit->modifier, hit->tone};
    }
    return {l, l != c, Modifier::None, 0};
}

// Inverse of decompose() for the letters of the table. Empty for a combination without a letter,
// such as a horn on e or a tone on a consonant, which is how set_letter() refuses it.
std::optional<char32_t> compose(char32_t base, Modifier modifier, Tone tone, bool up) {
    if (base == U'd' && modifier == Modifier::Stroke && tone == 0)
        return up ? kDStrokeUpper : kDStroke;
    if (const Row *r = find_row(base, modifier)) {
        if (tone > 5)
            return std::nullopt;
        const char32_t c = r->letters[tone];
        return up ? upper(c) : c;
    }
    if (modifier == Modifier::None && tone == 0)
        return up ? upper(base) : base;
    return std::nullopt;
}

// Composing first makes one scalar one letter: e with a combining circumflex and acute becomes the
// single ế, which the index knows. The positions and lengths compared below depend on it.
std::u32string chars(std::string_view text) {
    return uni::decode(uni::nfc(text));
}

// Tries the key as a mark and, when no rule changes the word, appends it in its own case. In Telex
// "viet" goes with e to "viêt" and with j to "việt"; one more j gives "việtj". WithoutTones enters
// neither branch, so the key is simply appended.
std::string apply_key(std::string_view word, char32_t key, ViMethod method) {
    std::u32string w = chars(word);
    const char32_t k = lower(key);
    bool changed = false;
    if (method == ViMethod::Telex && is_ascii_letter(k)) {
        switch (k) {
        case U'a':
        case U'e':
        case U'o':
            changed = circumflex(w, k, false);
            break;
        case U'd':
            changed = stroke(w);
            break;
        case U's':
            changed = set_tone(w, 1);
            break;
        case U'f':
            changed = set_tone(w, 2);
            break;
        case U'r':
            changed = set_tone(w, 3);
            break;
        case U'x':
            changed = set_tone(w, 4);
            break;
        case U'j':
            changed = set_tone(w, 5);
            break;
        case U'z':
            changed = set_tone(w, 0);
            break;
        case U'w':
            changed = horn_or_breve(w, true, true);
            break;
        default:
            break;
        }
    } else if (method == ViMethod::Vni && k >= U'0' && k <= U'9') {
        if (k <= U'5')
            changed = set_tone(w, static_cast<Tone>(k - U'0'));
        else if (k == U'6')
            changed = circumflex(w, 0, true);
        else if (k == U'7')
            changed = horn_or_breve(w, false, true);
        else if (k == U'8')
            changed = horn_or_breve(w, true, false);
        else
            changed = stroke(w);
    }
    if (!changed)
        w.push_back(key);
    return uni::encode(w);
}

// Case survives: "Đến" gives "Den". Marks outside the Vietnamese table stay, so ñ comes back as ñ.
std::string strip_diacritics(std::string_view text) {
    std::u32string out;
    for (char32_t c : chars(text)) {
        const Letter l = decompose(c);
        out.push_back(l.upper ? upper(l.base) : l.base);
    }
    return uni::encode(out);
}

// Accepts "hòa" for "hoà": the same letters apart from case, one toned letter on each side, and
// the same tone. Two toneless words give false even when equal, so is_word_complete() also
// compares directly.
bool tone_placement_equivalent(std::u32string_view a, std::u32string_view b) {
    if (a.size() != b.size())
        return false;
    int ta = 0, tb = 0;
    Tone tone_a = 0, tone_b = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Letter la = decompose(a[i]), lb = decompose(b[i]);
        if (la.base != lb.base || la.modifier != lb.modifier)
            return false;
        if (la.tone != 0) {
            ++ta;
            tone_a = la.tone;
        }
        if (lb.tone != 0) {
            ++tb;
            tone_b = lb.tone;
        }
    }
    return ta == 1 && tb == 1 && tone_a == tone_b;
}

// Marks may be missing from typed but not wrong, case is ignored, and equal length still counts as
// a prefix because marks can follow the last letter. "viet" and "viêt" fit "việt"; "viét" does
// not.
bool is_compatible_prefix(std::string_view typed, std::string_view target, ViMethod method) {
    const std::u32string ta = chars(typed), tb = chars(target);
    if (ta.size() > tb.size())
        return false;
    if (method == ViMethod::WithoutTones) {
        for (std::size_t i = 0; i < ta.size(); ++i)
            if (decompose(ta[i]).base != decompose(tb[i]).base)
                return false;
        return true;
    }
    if (ta.size() == tb.size() && tone_placement_equivalent(ta, tb))
        return true;
    // A typed tone is compared with the target's first tone, not letter by letter, since it may
    // sit elsewhere in an unfinished word: "hòa" fits "hoàn". For a toneless target this stays 0
    // and any typed tone fails.
    Tone target_tone = 0;
    for (char32_t c : tb) {
        if (const Tone t = decompose(c).tone; t != 0) {
            target_tone = t;
            break;
        }
    }
    for (std::size_t i = 0; i < ta.size(); ++i) {
        const Letter a = decompose(ta[i]), b = decompose(tb[i]);
        if (a.base != b.base)
            return false;
        if (a.modifier != Modifier::None && a.modifier != b.modifier)
            return false;
        if (a.tone != 0 && a.tone != target_tone)
            return false;
    }
    return toned_count(ta) <= 1;
}

bool is_word_complete(std::string_view typed, std::string_view target, ViMethod method) {
    if (method == ViMethod::WithoutTones)
        return lowered(chars(strip_diacritics(typed))) == lowered(chars(strip_diacritics(target)));
    const std::u32string ta = lowered(chars(typed)), tb = lowered(chars(target));
    return ta == tb || tone_placement_equivalent(ta, tb);
}

std::string canonical_if_complete(std::string_view candidate, std::string_view target,
                                  ViMethod method) {
    // Brings in the target's case and tone place: a finished "hòa" becomes "hoà" when the target
    // is written so.
    if (is_word_complete(candidate, target, method))
        return uni::nfc(target);
    return uni::valid(candidate);
}

std::optional<std::string> feed_toward_target(std::string_view current, std::string_view target,
                                              char32_t key, ViMethod method) {
    const std::u32string cur = chars(current), tb = chars(target);
    const std::size_t n = cur.size();
    if (method == ViMethod::WithoutTones) {
        if (n < tb.size() && decompose(key).base == decompose(tb[n]).base)
            return uni::encode(cur + tb[n]);
        return std::nullopt;
    }
    if (n < tb.size()) {
        const std::string cand = uni::encode(cur + key);
        if (is_compatible_prefix(cand, target, method))
            return canonical_if_complete(cand, target, method);
    }
    if (n > 0) {
        // The key is now tried as a mark. apply_key() appends a key it cannot use, and the length
        // test drops that result.
        const std::string r = apply_key(uni::encode(cur), key, method);
        const std::u32string rs = chars(r);
        if (rs != cur && rs.size() == n && is_compatible_prefix(r, target, method))
            return canonical_if_complete(r, target, method);
    }
    // Needed when the general rule marks the wrong letter: w on "huu" gives "huư", which does not
    // fit "hưu", whereas the target's own marks do.
    if (const KeyMarks km = marks_of(key, method); n > 0 && km.bits != 0) {
        if (const auto r = marks_as_target(cur, tb, km)) {
            const std::string rt = uni::encode(*r);
            if (is_compatible_prefix(rt, target, method))
                return canonical_if_complete(rt, target, method);
        }
    }
    // Tried last, so that w marks an existing letter when it can. "t" toward "từ" becomes "tư":
    // the new letter takes the target's case and leaves the tone for a later key.
    if (method == ViMethod::Telex && (key == U'w' || key == U'W') && n < tb.size()) {
        // A lone w types ư.
        const Letter t = decompose(tb[n]);
        if (t.base == U'u' && t.modifier == Modifier::Horn) {
            const std::string cand = uni::encode(cur + (t.upper ? U'Ư' : U'ư'));
            if (is_compatible_prefix(cand, target, method))
                return canonical_if_complete(cand, target, method);
        }
    }
    return std::nullopt;
}

// Asks for missing letters first, by bare base, and for marks once the length is reached. Toward
// "đến" the hints after "den" are d, e and s in Telex, and 9, 6 and 1 in VNI.
std::optional<char32_t> next_key_hint(std::string_view current, std::string_view target,
                                      ViMethod method) {
    const std::u32string ta = chars(current), tb = chars(target);
    if (ta.size() < tb.size())
        return decompose(tb[ta.size()]).base;
    if (method == ViMethod::WithoutTones)
        return std::nullopt;
    const bool telex = method != ViMethod::Vni;
    for (std::size_t i = 0; i < tb.size(); ++i) {
        const Letter a = decompose(ta[i]), b = decompose(tb[i]);
        if (a.modifier != b.modifier)
            if (auto k = modifier_key(b.modifier, b.base, telex))
                return k;
        if (a.tone != b.tone && b.tone != 0)
            return tone_key(b.tone, telex);
    }
    return std::nullopt;
}

// Finds the key behind a letter that already arrives with its marks. ế offers s, 1, e and 6, and
// the first that equals expected after text::norm() is returned; a plain letter or no match gives
// none.
std::optional<char32_t> english_key_from_ime(char32_t c, std::string_view expected) {
    const Letter l = decompose(c);
    if (l.modifier == Modifier::None && l.tone == 0)
        return std::nullopt;
    // The tone's keys before the modifier's, each Telex before VNI.
    std::vector<char32_t> keys;
    if (l.tone != 0)
        keys.insert(keys.end(), {tone_key(l.tone, true), tone_key(l.tone, false)});
    for (bool telex : {true, false})
        if (auto k = modifier_key(l.modifier, l.base, telex))
            keys.push_back(*k);
    const std::string want = text::norm(expected, false);
    for (char32_t k : keys) {
        std::string ks;
        uni::append(ks, k);
        if (text::norm(ks, false) == want)
            return k;
    }
    return std::nullopt;
}

} // namespace qw::vi
