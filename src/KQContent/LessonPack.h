// A lesson pack: the units of one lesson with their study items. Read from
// "lessons/<lesson id>.json"; one unit becomes a typing lesson.
#pragma once

#include "KQTyping/Lesson.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace kqcontent {

struct LessonPack {
    struct Item {
        QString ref; // item reference: the key of the item's memory
        QString en;
        QString vi; // may be empty
        std::optional<QString> ipa;
        std::optional<QString> image;
        std::optional<QString> q;
        std::optional<QString> sp;
        std::optional<qint64> p; // paragraph number inside a passage
        bool operator==(const Item &) const = default;
    };

    struct Unit {
        QString id;
        QString title;
        std::vector<Item> segs;
        bool operator==(const Unit &) const = default;
    };

    QString id;
    QString level;
    std::optional<QString> kind; // "passage" for a reading passage; anything else: items
    std::vector<Unit> units;

    bool operator==(const LessonPack &) const = default;

    // Strict decoding: throws ContentError (Decode) and returns no partial record.
    static LessonPack fromJson(const QByteArray &bytes);
    QByteArray toJson() const;

    // The first unit with this id as a typing lesson keyed by the unit id, or nothing. A
    // "passage" pack groups adjacent items with equal `p` into paragraphs; otherwise every
    // item is a paragraph of its own.
    std::optional<kqtyping::Lesson> lesson(const QString &unitId) const;
};

} // namespace kqcontent
