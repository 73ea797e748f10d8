// Shared helpers: the built-in configuration, its document as a value, and edits of it.
#pragma once

#include <functional>
#include <string>

#include "qw/config_resolver.h"

namespace qw::test {

using Edit = std::function<void(Json &)>;

inline const StudyConfigV2 &builtin() {
    return ConfigResolver::bundled().config();
}

inline const Json &builtin_value() {
    return ConfigResolver::bundled().value();
}

// The built-in document with one edit applied.
inline Json edited(const Edit &edit) {
    Json v = builtin_value();
    edit(v);
    return v;
}

// Step `s` of row `r` of pipeline `p`.
inline Json &step(Json &v, std::size_t p, std::size_t r, std::size_t s) {
    return v["pipelines"][p]["rows"][r]["steps"][s];
}

} // namespace qw::test
