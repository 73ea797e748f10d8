/*
 * Picks a starting level from a try-out and walks the catalog to find the next unit to study. The
 * catalog methods share positions(), which flattens lessons and their units into one list in
 * catalog order, so "next" means next in that list, across lesson borders.
 */
#include "KQContent/Placement.h"

#include "KQContent/Catalog.h"

namespace kqcontent {

const QStringList &Placement::levels() {
    static const QStringList list = {QStringLiteral("A1"), QStringLiteral("A2"),
                                     QStringLiteral("B1"), QStringLiteral("B2"),
                                     QStringLiteral("C1"), QStringLiteral("C2")};
    return list;
}

QString Placement::level(qint64 wpm, qint64 accuracy) {
    static constexpr qint64 minimumSpeed[] = {0, 15, 25, 35, 45, 55};
    int i = 0;
    // Searches from the fastest step down; index 0 is the fallback for anything slower than 15.
    // Speed 50 gives index 4 (C1), and accuracy 75 then lowers it to B2.
    for (int k = 5; k > 0; --k) {
        if (wpm >= minimumSpeed[k]) {
            i = k;
            break;
        }
    }
    if (accuracy < accuracyThreshold && i > 0)
        --i;
    return levels()[i];
}

std::vector<Catalog::Position> Catalog::positions() const {
    std::vector<Position> out;
    for (const auto &lesson : lessons)
        for (const auto &unit : lesson.units)
            out.push_back({lesson, unit});
    return out;
}

std::optional<Catalog::Position> Catalog::nextUnit(const QSet<QString> &done,
                                                   const std::optional<QString> &from) const {
    const auto all = positions();
    // Stays 0 when no level is given or no lesson has it.
    std::size_t start = 0;
    if (from) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].lesson.level == *from) {
                start = i;
                break;
            }
        }
    }
    for (std::size_t k = 0; k < all.size(); ++k) {
        // Wraps around, so earlier units are offered last: five units from index 3 are tried as 3,
        // 4, 0, 1, 2.
        const auto &p = all[(start + k) % all.size()];
        if (!done.contains(p.unit.id))
            return p;
    }
    return std::nullopt;
}

std::optional<Catalog::Position> Catalog::unitAfter(const QString &unitId) const {
    const auto all = positions();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].unit.id == unitId)
            return i + 1 < all.size() ? std::optional(all[i + 1]) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace kqcontent
