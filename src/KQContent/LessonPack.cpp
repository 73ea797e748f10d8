/*
 * Turns lesson pack JSON into records and one unit of a pack into a typing lesson. The jsonFields
 * templates tie each member to its JSON key and say whether it may be absent; fromJson() and
 * toJson() hand the work to ContentJson.h. lesson() then builds its result from the decoded units
 * without changing the pack.
 */
#include "KQContent/LessonPack.h"

#include "KQContent/ContentJson.h"

#include <algorithm>

namespace kqcontent {

template <class Io> void jsonFields(Io &io, LessonPack::Item &r) {
    io.required("ref", r.ref);
    io.required("en", r.en);
    io.required("vi", r.vi);
    io.optional("ipa", r.ipa);
    io.optional("image", r.image);
    io.optional("q", r.q);
    io.optional("sp", r.sp);
    io.optional("p", r.p);
}

template <class Io> void jsonFields(Io &io, LessonPack::Unit &r) {
    io.required("id", r.id);
    io.required("title", r.title);
    io.required("segs", r.segs);
}

template <class Io> void jsonFields(Io &io, LessonPack &r) {
    io.required("id", r.id);
    io.required("level", r.level);
    io.optional("kind", r.kind);
    io.required("units", r.units);
}

LessonPack LessonPack::fromJson(const QByteArray &bytes) {
    return decodeContent<LessonPack>(bytes, QStringLiteral("lesson pack"));
}

QByteArray LessonPack::toJson() const {
    return encodeContent(*this);
}

} // namespace kqcontent

namespace kqcontent {

namespace {
// An absent text stays absent, while a present but empty one stays present.
std::optional<std::string> toStd(const std::optional<QString> &s) {
    return s ? std::optional(s->toStdString()) : std::nullopt;
}
} // namespace

std::optional<kqtyping::Lesson> LessonPack::lesson(const QString &unitId) const {
    const auto unit =
        std::find_if(units.begin(), units.end(), [&](const Unit &u) { return u.id == unitId; });
    if (unit == units.end())
        return std::nullopt;
    kqtyping::Lesson lesson;
    lesson.key = unitId.toStdString();
    // A missing kind compares unequal, so such a pack is treated as items.
    const bool passage = kind == QLatin1String("passage");
    lesson.kind = passage ? kqtyping::Lesson::Kind::passage : kqtyping::Lesson::Kind::items;
    const Item *previous = nullptr;
    for (const auto &item : unit->segs) {
        kqtyping::Seg seg;
        seg.en = item.en.toStdString();
        if (!item.vi.isEmpty())
            seg.vi = item.vi.toStdString();
        seg.ipa = toStd(item.ipa);
        seg.ref = item.ref.toStdString();
        seg.q = toStd(item.q);
        seg.sp = toStd(item.sp);
        // The null test opens the first paragraph, which back() below needs. In a passage only
        // neighbours are compared: p values 1, 1, 2, 1 give three paragraphs, and neighbours that
        // both lack p share one.
        if (!passage || !previous || previous->p != item.p)
            lesson.paras.emplace_back();
        lesson.paras.back().push_back(std::move(seg));
        previous = &item;
    }
    return lesson;
}

} // namespace kqcontent
