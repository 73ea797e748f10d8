#pragma once

// A whole lesson pack as the content catalog ships it: units, each a list of segments. One unit
// of it becomes a lesson document, so the engine can go from content files to a session by
// itself.
//
// JSON form: {"id", "level", "kind", "units": [{"id", "title", "segs": [seg...]}...]}; a seg is
// {"ref", "en", "vi", "ipa", "image", "marks", "q", "sp", "p"}. Required: the pack's "id" and
// "units", a unit's "id" and "segs", a seg's "en". "level" and "title" default to "" (null is a
// wrong type); every other key may be missing or null. Unknown keys are ignored. A key given
// twice, a wrong type, a "p" outside 0..4294967295 or a mark that is not exactly two
// non-negative integers makes the whole pack unreadable (CoreError json).

#include "qw/lesson_doc.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

struct LessonPack {
    // One segment of a unit (not the typing kit's segment record).
    struct Seg {
        std::optional<std::string> ref;
        std::string en;
        std::optional<std::string> vi;
        std::optional<std::string> ipa;
        std::optional<std::string> image;
        std::optional<std::vector<LessonMark>> marks;
        std::optional<std::string> q;   // kept, not used by the engine
        std::optional<std::string> sp;  // kept, not used by the engine
        std::optional<std::uint32_t> p; // kept, not used by the engine

        friend bool operator==(const Seg &, const Seg &) = default;
    };

    struct Unit {
        std::string id;
        std::string title;
        std::vector<Seg> segs; // in study order

        friend bool operator==(const Unit &, const Unit &) = default;
    };

    std::string id;
    std::string level;
    std::optional<std::string> kind;
    std::vector<Unit> units;

    // Reads a whole pack from UTF-8 JSON; CoreError json when it does not read.
    static LessonPack from_json(std::string_view json);

    friend bool operator==(const LessonPack &, const LessonPack &) = default;
};

QW_JSON_RECORD(LessonPack::Seg)
QW_JSON_RECORD(LessonPack::Unit)
QW_JSON_RECORD(LessonPack)

// The lesson item of a segment: "itemRef" is the segment's "ref", else "en:" + its "en"; "vi"
// defaults to ""; "ipa", "image" and "marks" are copied; "q", "sp" and "p" are dropped.
Item item_from(const LessonPack::Seg &seg);

// The lesson document of the first unit whose id equals `unit_id` byte for byte: its segments
// as items, and every segment of the pack, in unit then segment order, as the quiz pool. None
// when no unit has that id.
std::optional<LessonDocument> lesson_from_unit(const LessonPack &pack, std::string_view unit_id,
                                               std::string skill);

} // namespace qw
