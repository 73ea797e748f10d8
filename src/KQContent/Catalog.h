// A catalog: one course with its lessons and their units, in catalog order. Read from
// "<catalog name>.json"; used for navigation and for choosing the next unit.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace kqcontent {

struct Catalog {
    struct Course {
        QString id;
        QString lang;
        QString title;
        bool operator==(const Course &) const = default;
    };

    struct UnitInfo {
        QString id;
        QString title;
        qint64 count = 0; // number of items in the unit
        bool operator==(const UnitInfo &) const = default;
    };

    struct LessonInfo {
        QString id;    // also names the lesson pack file
        QString level; // compared exactly with the placement levels
        QString title;
        std::vector<UnitInfo> units;
        bool operator==(const LessonInfo &) const = default;
    };

    // One unit together with the lesson that holds it.
    struct Position {
        LessonInfo lesson;
        UnitInfo unit;
        bool operator==(const Position &) const = default;
    };

    qint64 version = 0;
    Course course;
    std::vector<LessonInfo> lessons;

    bool operator==(const Catalog &) const = default;

    // Strict decoding: throws ContentError (Decode) and returns no partial record.
    static Catalog fromJson(const QByteArray &bytes);
    QByteArray toJson() const;

    // The first unit not in `done`, starting at the first unit of the first lesson of level
    // `from` (or at the very first unit) and wrapping round once.
    std::optional<Position> nextUnit(const QSet<QString> &done,
                                     const std::optional<QString> &from) const;
    // The unit right after the first unit with this id, across lessons; no wrapping.
    std::optional<Position> unitAfter(const QString &unitId) const;

    // Every unit in catalog order.
    std::vector<Position> positions() const;
};

} // namespace kqcontent
