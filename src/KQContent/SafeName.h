// The one check every content name passes before it reaches a file path or a URL: names come
// from downloaded catalogs and manifests, so they are untrusted.
#pragma once

#include <QString>

namespace kqcontent {

// A relative path with "/" separators: not empty, not starting with "/", no "." or ".."
// part (empty parts from doubled "/" are dropped), and no NUL, backslash or control character.
bool safeName(const QString &name);

} // namespace kqcontent
