/*
 * Converts a Seg to and from JSON through one field list, which serves both directions and both of
 * the library's object types.
 */
#include "KQTyping/Lesson.h"

#include "Foundation/JsonRead.h"
#include "Foundation/JsonWrite.h"

namespace kqtyping {

template <class Io> void jsonFields(Io &io, Seg &r) {
    io.required("en", r.en);
    io.optional("vi", r.vi);
    io.optional("ipa", r.ipa);
    io.optional("marks", r.marks);
    io.optional("ref", r.ref);
    io.optional("q", r.q);
    io.optional("sp", r.sp);
}

void to_json(nlohmann::json &j, const Seg &seg) {
    j = foundation::json::write(seg);
}
void to_json(nlohmann::ordered_json &j, const Seg &seg) {
    j = foundation::json::write<nlohmann::ordered_json>(seg);
}
void from_json(const nlohmann::json &j, Seg &seg) {
    seg = foundation::json::read<Seg>(j);
}
void from_json(const nlohmann::ordered_json &j, Seg &seg) {
    // The reader is used with plain json, so the ordered record is first converted, at the cost of
    // a copy.
    seg = foundation::json::read<Seg>(nlohmann::json(j));
}

} // namespace kqtyping
