/*
 * Decides whether a content name may be used as a relative path, by its characters first and its
 * parts second.
 */
#include "KQContent/SafeName.h"

#include <QStringList>

namespace kqcontent {

bool safeName(const QString &name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    const auto parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const auto &part : parts) {
        // Whole parts are compared, so "a/../b" is refused but "a..b" passes.
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace kqcontent
