/*
 * Reads and writes lesson packs, which nest units and their segs, and turns one unit of a pack
 * into a lesson document. As with other JSON types here, each struct has a read and a write that
 * must name the same members. lesson_from_unit() finds the unit, converts its segs through
 * item_from(), and fills the quiz pool from the whole pack.
 */
#include "qw/lesson_pack.h"

namespace qw {

LessonPack::Seg JsonRead<LessonPack::Seg>::read(const JsonNode &node) {
    ObjectReader r(node);
    r.reject_repeated_keys();
    LessonPack::Seg seg;
    seg.ref = r.optional<std::string>("ref");
    seg.en = r.required<std::string>("en");
    seg.vi = r.optional<std::string>("vi");
    seg.ipa = r.optional<std::string>("ipa");
    seg.image = r.optional<std::string>("image");
    r.with_member("marks", [&](const JsonNode &m) {
        // A null counts as absent, while an empty array gives a list that is set but empty.
        if (!m.is_null())
            seg.marks = read_lesson_marks(m);
    });
    seg.q = r.optional<std::string>("q");
    seg.sp = r.optional<std::string>("sp");
    seg.p = r.optional<std::uint32_t>("p");
    return seg;
}

void JsonWrite<LessonPack::Seg>::write(JsonWriter &w, const LessonPack::Seg &seg) {
    w.begin_object();
    w.optional_field("ref", seg.ref);
    w.field("en", seg.en);
    w.optional_field("vi", seg.vi);
    w.optional_field("ipa", seg.ipa);
    w.optional_field("image", seg.image);
    if (seg.marks) {
        w.key("marks");
        write_lesson_marks(w, *seg.marks);
    }
    w.optional_field("q", seg.q);
    w.optional_field("sp", seg.sp);
    w.optional_field("p", seg.p);
    w.end_object();
}

LessonPack::Unit JsonRead<LessonPack::Unit>::read(const JsonNode &node) {
    ObjectReader r(node);
    r.reject_repeated_keys();
    LessonPack::Unit unit;
    unit.id = r.required<std::string>("id");
    unit.title = r.with_default<std::string>("title", {});
    unit.segs = r.required<std::vector<LessonPack::Seg>>("segs");
    return unit;
}

void JsonWrite<LessonPack::Unit>::write(JsonWriter &w, const LessonPack::Unit &unit) {
    w.begin_object();
    w.field("id", unit.id);
    w.field("title", unit.title);
    w.field("segs", unit.segs);
    w.end_object();
}

LessonPack JsonRead<LessonPack>::read(const JsonNode &node) {
    ObjectReader r(node);
    r.reject_repeated_keys();
    LessonPack pack;
    pack.id = r.required<std::string>("id");
    pack.level = r.with_default<std::string>("level", {});
    pack.kind = r.optional<std::string>("kind");
    pack.units = r.required<std::vector<LessonPack::Unit>>("units");
    return pack;
}

void JsonWrite<LessonPack>::write(JsonWriter &w, const LessonPack &pack) {
    w.begin_object();
    w.field("id", pack.id);
    w.field("level", pack.level);
    w.optional_field("kind", pack.kind);
    w.field("units", pack.units);
    w.end_object();
}

LessonPack LessonPack::from_json(std::string_view json) {
    return read_json<LessonPack>(json);
}

// Copies the members a lesson item has; `q`, `sp` and `p` are not carried over.
Item item_from(const LessonPack::Seg &seg) {
    Item item;
    // A seg without a ref is named after its text: "cat" becomes "en:cat", so two such segs with
    // equal text share one itemRef. A ref that is present but empty is kept as it is.
    item.itemRef = seg.ref ? *seg.ref : "en:" + seg.en;
    item.en = seg.en;
    // Item holds a plain string here, so a missing `vi` and an empty one can no longer be told
    // apart.
    item.vi = seg.vi.value_or(std::string());
    item.ipa = seg.ipa;
    item.image = seg.image;
    item.marks = seg.marks;
    return item;
}

std::optional<LessonDocument> lesson_from_unit(const LessonPack &pack, std::string_view unit_id,
                                               std::string skill) {
    // Points into `pack`, which stays unchanged for the whole call.
    const LessonPack::Unit *unit = nullptr;
    for (const auto &u : pack.units)
        if (u.id == unit_id) {
            unit = &u;
            // With repeated ids the first unit wins.
            break;
        }
    // An unknown id gives no document, whereas a known unit without segs gives one with no items.
    if (unit == nullptr)
        return std::nullopt;
    LessonDocument doc;
    doc.lessonKey = unit->id;
    doc.skill = std::move(skill);
    for (const auto &seg : unit->segs)
        doc.items.push_back(item_from(seg));
    // Takes in all units, the chosen one included, so that a quiz on a small unit has more to draw
    // on. Repeats are kept here; quiz_pool() drops them later and keeps the first, so the order of
    // the units decides which one stays.
    for (const auto &u : pack.units)
        for (const auto &seg : u.segs)
            doc.quizPool.push_back(item_from(seg));
    return doc;
}

} // namespace qw
