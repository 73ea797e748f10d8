// A lesson pack: the units of one lesson with their study items. Read from
// "lessons/<lesson id>.json"; one unit becomes a typing lesson.
#pragma once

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
};

} // namespace kqcontent
