/*
 * Turns the application's records into the JSON documents the study engine reads, and its memory
 * document back into records. Item references tie the steps together: lessonJSON assigns them,
 * memoryKeys lists the keys those segments can touch, memoryJSON can limit itself to that set, and
 * mergeMemory lays the returned records over the saved ones. The functions share no mutable state.
 * JSON exceptions are caught where they arise, so unusable data costs a record or yields an empty
 * result.
 */
#include "Study/CoreBridge.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "KQTyping/TypeText.h"
#include "KQTyping/UnicodeText.h"

namespace study::CoreBridge {

using nlohmann::json;

namespace {

// Walks objects and arrays recursively; only floating-point values can fail. The check is needed
// because nlohmann::json writes NaN and infinity as null, which would silently change a record's
// field.
bool allFinite(const json &j) {
    switch (j.type()) {
    case json::value_t::number_float:
        return std::isfinite(j.get<double>());
    case json::value_t::object:
    case json::value_t::array:
        return std::all_of(j.begin(), j.end(), [](const json &v) { return allFinite(v); });
    default:
        return true;
    }
}

// dump() throws on a string that is not valid UTF-8, so one bad string turns the whole document
// into "{}".
std::string dumpOrEmpty(const json &j) {
    try {
        return j.dump();
    } catch (const json::exception &) {
        return "{}";
    }
}

// Unset optionals leave their key out instead of writing null.
json itemJson(const Item &item) {
    json j = json::object();
    j["itemRef"] = item.itemRef;
    j["en"] = item.en;
    j["vi"] = item.vi;
    if (item.ipa)
        j["ipa"] = *item.ipa;
    if (item.image)
        j["image"] = *item.image;
    if (item.marks)
        j["marks"] = *item.marks;
    return j;
}

// The engine spells "đ" as "d" in its word keys; the kit does not.
std::string engineSlug(const std::string &word) {
    std::string mapped;
    for (const std::string &c : kqtyping::unicode::graphemes(word)) {
        // The letters are mapped before slugging, because the kit's slug would treat them its own
        // way.
        if (c == "\xC4\x91") // đ
            mapped += 'd';
        else if (c == "\xC4\x90") // Đ
            mapped += 'D';
        else
            mapped += c;
    }
    return kqtyping::TypeText::slug(mapped);
}

// Everything from U+00C0 up counts, which takes in the accented Vietnamese letters but also some
// separators; wordsOf filters those out itself. U+2019 is the typographic apostrophe.
bool isWordChar(char32_t c) {
    return c == '-' || c == '\'' || c == 0x2019 || (c >= '0' && c <= '9') ||
           (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0xC0;
}

// Words of a text in both splittings the kit and the engine may use: the kit's word ranges
// and runs of letters, digits and joiners.
std::vector<std::string> wordsOf(const std::string &text) {
    std::vector<std::string> words;
    const kqtyping::TypeText::Chars chars = kqtyping::unicode::graphemes(text);
    for (const auto &w : kqtyping::TypeText::wordRanges(chars))
        words.push_back(w.text);
    std::string run;
    for (const std::string &c : chars) {
        const std::u32string s = kqtyping::unicode::scalars(c);
        // A character's first scalar decides for the whole grapheme, so a letter followed by
        // combining marks stays in its word.
        const bool word = !s.empty() && isWordChar(s[0]) && s[0] != 0x2028 && s[0] != 0x2029 &&
                          s[0] != 0xA0 && s[0] != 0x3000;
        if (word) {
            run += c;
        } else if (!run.empty()) {
            words.push_back(run);
            run.clear();
        }
    }
    if (!run.empty())
        words.push_back(run);
    // A run may start or end with joiners that no word keeps.
    std::vector<std::string> trimmed;
    for (const std::string &w : words) {
        // Trimming by bytes cannot split a character, since UTF-8 never uses the codes of '-' or
        // '\'' inside a multi-byte sequence.
        std::size_t b = 0, e = w.size();
        while (b < e && (w[b] == '-' || w[b] == '\''))
            ++b;
        while (e > b && (w[e - 1] == '-' || w[e - 1] == '\''))
            --e;
        // The untrimmed form is kept too: "'tis-" yields "'tis-" and "tis". A run of joiners
        // alone, such as "--", yields only itself. Repeats do no harm because memoryKeys collects
        // into a set.
        trimmed.push_back(w);
        if (e > b)
            trimmed.push_back(w.substr(b, e - b));
    }
    return trimmed;
}

} // namespace

std::string itemRef(const kqtyping::Seg &seg, const std::string &lessonKey, std::int64_t index) {
    if (seg.ref)
        return *seg.ref;
    return lessonKey + "#" + std::to_string(index);
}

Item item(const kqtyping::Seg &seg, const std::string &ref) {
    Item it{ref, seg.en, seg.vi.value_or(""), seg.ipa, std::nullopt, std::nullopt};
    if (seg.marks) {
        // When each mark is dropped the result is an empty list, not an unset one, so "marks" is
        // still written.
        std::vector<std::vector<std::int64_t>> kept;
        for (const auto &m : *seg.marks)
            if (m.size() == 2 && m[0] >= 0 && m[1] >= 0)
                kept.push_back(m);
        it.marks = std::move(kept);
    }
    return it;
}

LessonJSON lessonJSON(const kqtyping::Lesson &lesson, const std::string &skill,
                      const std::vector<kqtyping::Seg> &quizPool) {
    LessonJSON out;
    json items = json::array();
    std::int64_t i = 0;
    for (const auto &para : lesson.paras) {
        for (const auto &seg : para) {
            // The index advances for each segment, including those with their own ref and the
            // repeats skipped below. Refs a, none, a, none in lesson "L" give a, L#1, a skip, then
            // L#3.
            const std::string r = itemRef(seg, lesson.key, i++);
            // The first segment with a reference wins; segs, order and items therefore hold the
            // same set of references.
            if (out.segs.contains(r))
                continue;
            out.segs.emplace(r, seg);
            out.order.push_back(r);
            items.push_back(itemJson(item(seg, r)));
        }
    }
    json pool = json::array();
    for (std::size_t j = 0; j < quizPool.size(); ++j) {
        const auto &seg = quizPool[j];
        // Pool entries are numbered by position under their own prefix and, unlike lesson items,
        // are not checked for repeats.
        const std::string r = seg.ref ? *seg.ref : "pool#" + std::to_string(j);
        pool.push_back(itemJson(item(seg, r)));
    }
    json doc = json::object();
    doc["lessonKey"] = lesson.key;
    doc["skill"] = skill;
    doc["items"] = std::move(items);
    doc["quizPool"] = std::move(pool);
    out.json = dumpOrEmpty(doc);
    return out;
}

// An unset `only` lets all references through, while an empty set lets none through. Measured
// records are written first, then manual stages that have no record yet.
std::string memoryJSON(const std::map<std::string, kqtyping::Stat> &memory,
                       const std::map<std::string, int> &manual,
                       const std::optional<std::set<std::string>> &only) {
    json result = json::object();
    for (const auto &[ref, stat] : memory) {
        if (only && !only->contains(ref))
            continue;
        json rec;
        try {
            rec = stat;
        } catch (const json::exception &) {
            continue;
        }
        // A rejected record is left out whole; if the reference has a manual stage, the second
        // loop still writes a record for it.
        if (!rec.is_object() || !allFinite(rec))
            continue;
        if (auto m = manual.find(ref); m != manual.end())
            rec["manual"] = std::clamp(m->second, 1, 5);
        result[ref] = std::move(rec);
    }
    for (const auto &[ref, stage] : manual) {
        if (result.contains(ref) || (only && !only->contains(ref)))
            continue;
        // Stands in for a record that does not exist. Manual stage 4 gives m 3 and manual 4; an
        // out-of-range 9 gives m 4 and manual 5.
        result[ref] = json{{"n", 1},
                           {"m", std::clamp(stage - 1, 0, 4)},
                           {"d", 0},
                           {"h", json::array()},
                           {"manual", std::clamp(stage, 1, 5)}};
    }
    return dumpOrEmpty(result);
}

Memory memory(const std::string &text) {
    Memory out;
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception &) {
        return out;
    }
    // Stats and manual stages are read independently, so a failure here empties the stats but
    // still lets the manual stages be tried.
    try {
        out.stats = doc.get<std::map<std::string, kqtyping::Stat>>();
    } catch (const json::exception &) {
        out.stats.clear();
    }
    if (!doc.is_object())
        return out;
    // Collected aside and handed over only at the end: one record that is not an object leaves
    // out.manual empty, not half filled.
    std::map<std::string, std::int64_t> manual;
    for (const auto &[ref, rec] : doc.items()) {
        if (!rec.is_object())
            return out;
        if (rec.empty())
            continue;
        const auto m = rec.find("manual");
        // A stage written as 3.0 is a float and is ignored. Stages are not clamped on reading,
        // unlike in memoryJSON.
        if (m != rec.end() && m->is_number_integer())
            manual[ref] = m->get<std::int64_t>();
    }
    out.manual = std::move(manual);
    return out;
}

std::string overridesJSON(bool quiz, bool selfRate, bool readWord, bool autoPlay, bool typeMeaning,
                          bool bilingual, const std::string &viMethod, bool bilingualViFirst,
                          const std::map<int, int> &hintByStage,
                          const std::map<int, int> &roundsByStage) {
    json doc = json::object();
    doc["prefs"] =
        json{{"quiz", quiz},          {"self_rate", selfRate},       {"read_word", readWord},
             {"auto_play", autoPlay}, {"type_meaning", typeMeaning}, {"bilingual", bilingual}};
    doc["viMethod"] = viMethod;
    doc["bilingualOrder"] = bilingualViFirst ? "vi_first" : "en_first";
    // An empty map leaves its key out of the document. JSON keys must be strings, hence to_string;
    // {2: 7} becomes "2": 3 after the clamp.
    if (!hintByStage.empty()) {
        json m = json::object();
        for (const auto &[stage, hint] : hintByStage)
            m[std::to_string(stage)] = std::clamp(hint, 0, 3);
        doc["hintByStage"] = std::move(m);
    }
    if (!roundsByStage.empty()) {
        json m = json::object();
        for (const auto &[stage, rounds] : roundsByStage)
            m[std::to_string(stage)] = std::clamp(rounds, 1, 3);
        doc["roundsByStage"] = std::move(m);
    }
    return dumpOrEmpty(doc);
}

std::uint64_t seed(const std::string &lessonKey, const std::string &day) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    // The separator keeps "ab" + "c" apart from "a" + "bc".
    const std::string text = lessonKey + "|" + day;
    // Read as unsigned char: a signed byte above 0x7F would be sign-extended and flip the upper
    // bits of h. The multiplication is meant to wrap modulo 2^64.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

int legacyHint(std::uint8_t value) {
    static constexpr int table[] = {0, 2, 3, 5};
    // Without the cap, a level above 3 would read past the table.
    return table[std::min<int>(value, 3)];
}

std::set<std::string> memoryKeys(const std::map<std::string, kqtyping::Seg> &segs) {
    std::set<std::string> keys;
    for (const auto &[ref, seg] : segs) {
        keys.insert(ref);
        for (const std::string &w : wordsOf(seg.en)) {
            keys.insert("w:" + kqtyping::TypeText::slug(w));
            keys.insert("w:" + engineSlug(w));
        }
    }
    return keys;
}

std::map<std::string, kqtyping::Stat>
mergeMemory(std::map<std::string, kqtyping::Stat> saved,
            const std::map<std::string, kqtyping::Stat> &returned) {
    // insert_or_assign replaces an old record where insert would keep it. References the engine
    // did not return stay as saved, which matters when it was handed only part of the memory.
    for (const auto &[ref, stat] : returned)
        saved.insert_or_assign(ref, stat);
    return saved;
}

} // namespace study::CoreBridge
