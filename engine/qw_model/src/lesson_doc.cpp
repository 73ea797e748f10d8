/*
 * Converts lesson documents and their items between JSON text and structs, and derives the list of
 * items a quiz can draw on. Reading and writing are mirrored pairs per type, so a member added to
 * one side has to be added to the other. Marks have their own pair of functions, which serve any
 * type that carries them. quiz_pool() works on the finished struct and leaves it unchanged.
 */
#include "qw/lesson_doc.h"

#include "qw/white_space.h"

#include <cstdint>
#include <unordered_set>

namespace qw {

namespace {

LessonMark read_mark(const JsonNode &node) {
    if (!node.value().is_array())
        node.wrong_type("an array [start, end]");
    const auto &arr = node.value().get_ref<const Json::array_t &>();
    // Must come before the two reads below, which index elements 0 and 1.
    if (arr.size() != 2)
        node.fail("expected a mark of exactly two numbers, found " + std::to_string(arr.size()));
    auto start = node.element(0, arr[0]).get<std::uint64_t>();
    auto end = node.element(1, arr[1]).get<std::uint64_t>();
    return {static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
}

} // namespace

std::vector<LessonMark> read_lesson_marks(const JsonNode &node) {
    std::vector<LessonMark> marks;
    node.for_each_element([&](const JsonNode &e) { marks.push_back(read_mark(e)); });
    return marks;
}

void write_lesson_marks(JsonWriter &w, const std::vector<LessonMark> &marks) {
    w.begin_array();
    for (const auto &[start, end] : marks) {
        w.begin_array();
        w.write_uint(start);
        w.write_uint(end);
        w.end_array();
    }
    w.end_array();
}

Item JsonRead<Item>::read(const JsonNode &node) {
    ObjectReader r(node);
    r.reject_repeated_keys();
    Item item;
    item.itemRef = r.required<std::string>("itemRef");
    item.en = r.required<std::string>("en");
    item.vi = r.with_default<std::string>("vi", {});
    item.ipa = r.optional<std::string>("ipa");
    item.image = r.optional<std::string>("image");
    r.with_member("marks", [&](const JsonNode &m) {
        // A null leaves the marks unset, just like a missing member. An empty array is different:
        // it sets an empty list, which is written back as [].
        if (m.is_null())
            return;
        item.marks = read_lesson_marks(m);
    });
    return item;
}

void JsonWrite<Item>::write(JsonWriter &w, const Item &item) {
    w.begin_object();
    w.field("itemRef", item.itemRef);
    w.field("en", item.en);
    w.field("vi", item.vi);
    w.optional_field("ipa", item.ipa);
    w.optional_field("image", item.image);
    // Unset marks write no key at all, so the difference between unset and empty survives a round
    // trip.
    if (item.marks) {
        w.key("marks");
        write_lesson_marks(w, *item.marks);
    }
    w.end_object();
}

LessonDocument JsonRead<LessonDocument>::read(const JsonNode &node) {
    ObjectReader r(node);
    r.reject_repeated_keys();
    LessonDocument doc;
    doc.lessonKey = r.required<std::string>("lessonKey");
    doc.skill = r.required<std::string>("skill");
    doc.items = r.required<std::vector<Item>>("items");
    // May be missing, in which case it stays empty and quiz_pool() falls back to the items.
    doc.quizPool = r.with_default<std::vector<Item>>("quizPool", {});
    return doc;
}

void JsonWrite<LessonDocument>::write(JsonWriter &w, const LessonDocument &doc) {
    w.begin_object();
    w.field("lessonKey", doc.lessonKey);
    w.field("skill", doc.skill);
    w.field("items", doc.items);
    w.field("quizPool", doc.quizPool);
    w.end_object();
}

LessonDocument read_lesson_document(std::string_view json) {
    return read_json<LessonDocument>(json);
}

std::string write_lesson_document(const LessonDocument &doc) {
    return to_json_text(doc);
}

std::vector<Item> quiz_pool(const LessonDocument &doc) {
    // The fallback depends only on quizPool being empty: one whose items all have a blank `vi`
    // yields an empty pool.
    const auto &source = doc.quizPool.empty() ? doc.items : doc.quizPool;
    std::vector<Item> pool;
    // The views must not point into `pool`, whose strings can move when it grows.
    std::unordered_set<std::string_view> seen; // views into `source`
    for (const Item &item : source) {
        std::string_view vi = trim_white_space(item.vi);
        // Keeps the first item for each distinct trimmed `vi`, in source order: " mèo " followed
        // by "mèo" leaves only the former, copied with its spaces. The comparison is by bytes, so
        // a difference in case counts as distinct.
        if (!vi.empty() && seen.insert(vi).second)
            pool.push_back(item);
    }
    return pool;
}

} // namespace qw
