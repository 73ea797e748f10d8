#pragma once
// Lesson content of the typing kit: a segment of English text to type with its Vietnamese
// meaning and context, and a lesson made of paragraphs of segments.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kqtyping {

struct Seg {
    std::string en;                               // the English text to type
    std::optional<std::string> vi = std::nullopt; // Vietnamese meaning
    std::optional<std::string> ipa = std::nullopt;
    // Spans of `en` to highlight, each [start, end) in characters (grapheme clusters). Entries
    // are kept as read; the typing session uses only those of exactly two integers.
    std::optional<std::vector<std::vector<std::int64_t>>> marks = std::nullopt;
    std::optional<std::string> ref =
        std::nullopt; // item reference: the key of the item's memory record
    std::optional<std::string> q =
        std::nullopt; // context text: topic, passage, transcript or situation
    std::optional<std::string> sp = std::nullopt; // speaker of a dialogue line: "M", "W" or a name

    bool operator==(const Seg &) const = default;
};

struct Lesson {
    enum class Kind { items, passage };

    Kind kind = Kind::items;
    std::string key;
    // In an items lesson every paragraph holds exactly one segment.
    std::vector<std::vector<Seg>> paras;
};

// JSON form: "en" always, the other keys only when present. Reading requires "en" as a string;
// other keys may be missing or null, else must have their type. Unknown keys are ignored.
// Reading failures throw nlohmann::json::exception.
void to_json(nlohmann::json &j, const Seg &seg);
void to_json(nlohmann::ordered_json &j, const Seg &seg);
void from_json(const nlohmann::json &j, Seg &seg);
void from_json(const nlohmann::ordered_json &j, Seg &seg);

} // namespace kqtyping
