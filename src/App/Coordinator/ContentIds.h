#pragma once
// Unit, lesson and item ids as the coordinator reads them, and the check every id from outside
// (catalogs, the server's progress, the "pane" route) passes before it names a file or a URL.

#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr std::string_view kReviewUnit = "review";

// Letters, digits, "_", ".", "-" only, not empty, no "..": such an id can stand in a file name
// or a URL path segment without changing where it points.
bool isSafeId(std::string_view id);

// The text before the first "-u" of a unit id; the whole id when it has none.
std::string lessonIdOf(std::string_view unitID);

// The lessons an item reference names: "r:X:..." gives "R-X", "p:X:..." gives "X", "t<n>-..."
// gives "L<n>" and "W<n>"; anything else none.
std::vector<std::string> lessonsOf(std::string_view itemRef);

// A guest opens only the first unit of a lesson ("-u1") and the built-in sample units ("U03-");
// the review is open to everyone.
bool guestMayOpen(std::string_view unitID);

// "lessons/<id>-full.json" when signed in, "lessons/<id>.json" for a guest.
std::string lessonFile(std::string_view lessonID, bool signedIn);

} // namespace app
