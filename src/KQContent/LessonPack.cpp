#include "KQContent/LessonPack.h"

#include "KQContent/JsonFields.h"

#include <algorithm>

namespace kqcontent {

using json::Fields;
using json::Json;

LessonPack LessonPack::fromJson(const QByteArray &bytes) {
    const Json root = json::parseStrict(bytes, QStringLiteral("lesson pack"));
    Fields top(root, QStringLiteral("pack"));
    LessonPack pack;
    pack.id = top.string("id");
    pack.level = top.string("level");
    pack.kind = top.optString("kind");
    const Json &units = top.array("units");
    for (std::size_t i = 0; i < units.size(); ++i) {
        Fields u(units[i], QStringLiteral("pack.units[%1]").arg(i));
        Unit unit{u.string("id"), u.string("title"), {}};
        const Json &segs = u.array("segs");
        for (std::size_t j = 0; j < segs.size(); ++j) {
            Fields s(segs[j], u.where() + QStringLiteral(".segs[%1]").arg(j));
            unit.segs.push_back({s.string("ref"), s.string("en"), s.string("vi"),
                                 s.optString("ipa"), s.optString("image"), s.optString("q"),
                                 s.optString("sp"), s.optInteger("p")});
        }
        pack.units.push_back(std::move(unit));
    }
    return pack;
}

namespace {
void putOptional(Json &object, const char *key, const std::optional<QString> &value) {
    if (value)
        object[key] = value->toStdString();
}
} // namespace

QByteArray LessonPack::toJson() const {
    Json unitList = Json::array();
    for (const auto &unit : units) {
        Json segList = Json::array();
        for (const auto &item : unit.segs) {
            Json s = {{"ref", item.ref.toStdString()},
                      {"en", item.en.toStdString()},
                      {"vi", item.vi.toStdString()}};
            putOptional(s, "ipa", item.ipa);
            putOptional(s, "image", item.image);
            putOptional(s, "q", item.q);
            putOptional(s, "sp", item.sp);
            if (item.p)
                s["p"] = *item.p;
            segList.push_back(std::move(s));
        }
        unitList.push_back({{"id", unit.id.toStdString()},
                            {"title", unit.title.toStdString()},
                            {"segs", segList}});
    }
    Json root = {{"id", id.toStdString()}, {"level", level.toStdString()}, {"units", unitList}};
    putOptional(root, "kind", kind);
    return json::dump(root);
}

} // namespace kqcontent

namespace kqcontent {

namespace {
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
        if (!passage || !previous || previous->p != item.p)
            lesson.paras.emplace_back();
        lesson.paras.back().push_back(std::move(seg));
        previous = &item;
    }
    return lesson;
}

} // namespace kqcontent
