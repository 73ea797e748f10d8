/*
 * Ties the members of a catalog's JSON to its records. Each jsonFields overload is a template over
 * the Io type, so one list of fields can serve both decoding and encoding; the catalog's own list
 * leads to the course and the lessons, and each lesson's to its units.
 */
#include "KQContent/Catalog.h"

#include "KQContent/ContentJson.h"

namespace kqcontent {

template <class Io> void jsonFields(Io &io, Catalog::Course &r) {
    io.required("id", r.id);
    io.required("lang", r.lang);
    io.required("title", r.title);
}

template <class Io> void jsonFields(Io &io, Catalog::UnitInfo &r) {
    io.required("id", r.id);
    io.required("title", r.title);
    io.required("count", r.count);
}

template <class Io> void jsonFields(Io &io, Catalog::LessonInfo &r) {
    io.required("id", r.id);
    io.required("level", r.level);
    io.required("title", r.title);
    io.required("units", r.units);
}

template <class Io> void jsonFields(Io &io, Catalog &r) {
    io.required("version", r.version);
    io.required("course", r.course);
    io.required("lessons", r.lessons);
}

// The quoted name is passed along with the bytes to decodeContent; the field lists above decide
// what is read.
Catalog Catalog::fromJson(const QByteArray &bytes) {
    return decodeContent<Catalog>(bytes, QStringLiteral("catalog"));
}

QByteArray Catalog::toJson() const {
    return encodeContent(*this);
}

} // namespace kqcontent
