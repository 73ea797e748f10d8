#pragma once

// The lesson document a study session is made from: the items to study, in order, and an
// optional pool of further items that quiz options are drawn from.
//
// JSON form: {"lessonKey", "skill", "items": [item...], "quizPool": [item...]}; an item is
// {"itemRef", "en", "vi", "ipa", "image", "marks": [[start, end], ...]}. Required: "lessonKey",
// "skill", "items", and in an item "itemRef" and "en". "quizPool" defaults to empty, "vi" to "";
// "ipa", "image" and "marks" may be missing or null. Unknown keys are ignored; texts are kept as
// they stand. A key given twice, a wrong type (including "vi": null) or a mark that is not an
// array of exactly two non-negative integers makes the whole document unreadable: reading
// throws CoreError json and returns nothing.

#include "qw/json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qw {

// A span [start, end) of the English text to highlight at the show-text hint, in displayed
// characters (the typing kernel's unit).
using LessonMark = std::pair<std::size_t, std::size_t>;

struct Item {
    std::string itemRef; // key of the item's memory record
    std::string en;      // typed in English steps, spoken, the quiz prompt
    std::string vi;      // typed in Vietnamese steps, the text of quiz options
    std::optional<std::string> ipa;
    std::optional<std::string> image;
    std::optional<std::vector<LessonMark>> marks;

    friend bool operator==(const Item &, const Item &) = default;
};

struct LessonDocument {
    std::string lessonKey;
    std::string skill; // selects the configuration's pipeline
    std::vector<Item> items;
    std::vector<Item> quizPool;

    friend bool operator==(const LessonDocument &, const LessonDocument &) = default;
};

QW_JSON_RECORD(Item)
QW_JSON_RECORD(LessonDocument)

// Parses and reads a whole document; CoreError json when it does not read.
LessonDocument read_lesson_document(std::string_view json);
// Compact form, keys in declaration order, absent optionals left out.
std::string write_lesson_document(const LessonDocument &doc);

// The items quiz options are drawn from: "quizPool" when it holds an item, else "items"; of
// those, in order, the ones whose "vi" trimmed of white space is not empty and not equal (byte
// for byte) to the trimmed "vi" of an item kept before.
std::vector<Item> quiz_pool(const LessonDocument &doc);

// Marks as [[start, end], ...] of non-negative integers; shared by the lesson document and packs.
std::vector<LessonMark> read_lesson_marks(const JsonNode &node);
void write_lesson_marks(JsonWriter &w, const std::vector<LessonMark> &marks);

} // namespace qw
