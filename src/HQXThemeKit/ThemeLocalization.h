#pragma once

#include <functional>

namespace hqxthemekit {

// The kit's language switch: answers whether the kit shows English texts. Asked anew on every
// read of a localised text. Set by ThemeEngine::configure; main thread only.
struct ThemeLocalization {
    static std::function<bool()> isEnglishProvider;
};

} // namespace hqxthemekit
