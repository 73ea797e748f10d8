// Placement levels (CEFR) and the level a try-out result earns.
#pragma once

#include <QString>
#include <QStringList>

namespace kqcontent {

struct Placement {
    // "A1" .. "C2", in order; compared exactly with a lesson's level.
    static const QStringList &levels();

    // The level for a try-out speed (words per minute) and accuracy (percent): speed steps at
    // 15, 25, 35, 45 and 55; accuracy below 80 costs one level, never below A1.
    static QString level(qint64 wpm, qint64 accuracy);

    static constexpr qint64 accuracyThreshold = 80;
};

} // namespace kqcontent
