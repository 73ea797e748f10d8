/*
 * Parses a version strictly: the label after the first dash is only checked, and the dotted pieces
 * before it become the returned numbers.
 */
#include "Platform/Update/ReleaseVersion.h"

#include <algorithm>

namespace platformupdate {

namespace {

bool digit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool labelCharacter(QChar c) {
    return digit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'.' ||
           c == u'_' || c == u'-';
}

} // namespace

std::optional<QList<long long>> releaseVersionNumbers(QStringView version) {
    if (version.isEmpty() || version.size() > kMaxVersionLength)
        return std::nullopt;
    // Later dashes belong to the label: "1.2-rc-1" gives 1 and 2, with "rc-1" as label.
    const qsizetype dash = version.indexOf(u'-');
    if (dash >= 0) {
        const QStringView label = version.mid(dash + 1);
        if (label.isEmpty() || !std::all_of(label.begin(), label.end(), labelCharacter))
            return std::nullopt;
    }
    QList<long long> numbers;
    for (const QStringView piece : (dash < 0 ? version : version.left(dash)).split(u'.')) {
        bool ok = false;
        const long long n = piece.toLongLong(&ok, 10);
        // toLongLong alone would accept a sign, as in "+5"; the split keeps empty pieces, so
        // "1..2" fails here.
        if (piece.isEmpty() || !std::all_of(piece.begin(), piece.end(), digit) || !ok)
            return std::nullopt;
        numbers << n;
    }
    return numbers;
}

} // namespace platformupdate
