#include "KQTyping/Lesson.h"

#include "KQTyping/JsonFields.h"

namespace kqtyping {
namespace {

template <class J> void writeSeg(J &j, const Seg &seg) {
    j = J::object();
    j["en"] = seg.en;
    if (seg.vi)
        j["vi"] = *seg.vi;
    if (seg.ipa)
        j["ipa"] = *seg.ipa;
    if (seg.marks)
        j["marks"] = *seg.marks;
    if (seg.ref)
        j["ref"] = *seg.ref;
    if (seg.q)
        j["q"] = *seg.q;
    if (seg.sp)
        j["sp"] = *seg.sp;
}

template <class J> void readSeg(const J &j, Seg &out) {
    using namespace jsonfields;
    Seg seg;
    seg.en = asString(require(j, "en"), "en");
    seg.vi = optString(j, "vi");
    seg.ipa = optString(j, "ipa");
    if (const J *marks = optional(j, "marks")) {
        std::vector<std::vector<std::int64_t>> spans;
        for (const J &span : asArray(*marks, "marks")) {
            std::vector<std::int64_t> ints;
            for (const J &v : asArray(span, "marks"))
                ints.push_back(asInt(v, "marks"));
            spans.push_back(std::move(ints));
        }
        seg.marks = std::move(spans);
    }
    seg.ref = optString(j, "ref");
    seg.q = optString(j, "q");
    seg.sp = optString(j, "sp");
    out = std::move(seg);
}

} // namespace

void to_json(nlohmann::json &j, const Seg &seg) {
    writeSeg(j, seg);
}
void to_json(nlohmann::ordered_json &j, const Seg &seg) {
    writeSeg(j, seg);
}
void from_json(const nlohmann::json &j, Seg &seg) {
    readSeg(j, seg);
}
void from_json(const nlohmann::ordered_json &j, Seg &seg) {
    readSeg(j, seg);
}

} // namespace kqtyping
