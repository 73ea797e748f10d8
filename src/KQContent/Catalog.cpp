#include "KQContent/Catalog.h"

#include "KQContent/JsonFields.h"

namespace kqcontent {

using json::Fields;
using json::Json;

Catalog Catalog::fromJson(const QByteArray &bytes) {
    const Json root = json::parseStrict(bytes, QStringLiteral("catalog"));
    Fields top(root, QStringLiteral("catalog"));
    Catalog catalog;
    catalog.version = top.integer("version");
    Fields course(top.object("course"), QStringLiteral("catalog.course"));
    catalog.course = {course.string("id"), course.string("lang"), course.string("title")};
    const Json &lessons = top.array("lessons");
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        Fields l(lessons[i], QStringLiteral("catalog.lessons[%1]").arg(i));
        LessonInfo lesson{l.string("id"), l.string("level"), l.string("title"), {}};
        const Json &units = l.array("units");
        for (std::size_t j = 0; j < units.size(); ++j) {
            Fields u(units[j], l.where() + QStringLiteral(".units[%1]").arg(j));
            lesson.units.push_back({u.string("id"), u.string("title"), u.integer("count")});
        }
        catalog.lessons.push_back(std::move(lesson));
    }
    return catalog;
}

QByteArray Catalog::toJson() const {
    Json lessonList = Json::array();
    for (const auto &lesson : lessons) {
        Json units = Json::array();
        for (const auto &u : lesson.units)
            units.push_back(
                {{"id", u.id.toStdString()}, {"title", u.title.toStdString()}, {"count", u.count}});
        lessonList.push_back({{"id", lesson.id.toStdString()},
                              {"level", lesson.level.toStdString()},
                              {"title", lesson.title.toStdString()},
                              {"units", units}});
    }
    return json::dump({{"version", version},
                       {"course",
                        {{"id", course.id.toStdString()},
                         {"lang", course.lang.toStdString()},
                         {"title", course.title.toStdString()}}},
                       {"lessons", lessonList}});
}

} // namespace kqcontent
