// A release's version, in the one shape every reader of a version takes (the updater's
// comparison, the release manifest, a new tree's folder name, a download's file name): whole
// decimal numbers joined by single dots, optionally followed by "-" and a label of letters,
// digits, ".", "_" and "-"; at most kMaxVersionLength characters in all. Such a text is also a
// safe file name.
#pragma once

#include <QList>
#include <QStringView>

#include <optional>

namespace platformupdate {

inline constexpr qsizetype kMaxVersionLength = 64;

// The numbers before the label; none when `version` is not a release version ("-5", "1.x",
// "9.9.9\n", "1.2-../x", "1.2-", "1..2", "", a number past 64 bits, a text past the length).
std::optional<QList<long long>> releaseVersionNumbers(QStringView version);

inline bool isReleaseVersion(QStringView version) {
    return releaseVersionNumbers(version).has_value();
}

} // namespace platformupdate
