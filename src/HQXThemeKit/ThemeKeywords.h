#pragma once

#include <array>
#include <string_view>

namespace hqxthemekit {

// The keywords the kit draws; any other text gives the default look. Compared exactly.
namespace keywords {

inline constexpr std::array<std::string_view, 10> backgroundPatterns = {
    "classicPaper", "halftoneDots", "inkMoon",       "auroraOrbs", "techGrid",
    "scanGlow",     "crtScanlines", "floatingBlobs", "gridPaper",  "pixelStars"};

inline constexpr std::array<std::string_view, 6> cornerDecorations = {
    "hudBrackets", "maskingTape", "redSeal", "terminalPrompt", "pixelCorners", "pastelStickers"};

// The default tab look is drawn for any other keyword (the classic theme writes "floating").
inline constexpr std::array<std::string_view, 4> tabStyles = {"pill", "square", "underline",
                                                              "floating"};

// "solid" stands for the default border.
inline constexpr std::array<std::string_view, 4> borderStyles = {"solid", "dashed", "double",
                                                                 "glow"};

// "soft" stands for the default blurred shadow.
inline constexpr std::array<std::string_view, 3> shadowStyles = {"soft", "hard", "none"};

inline constexpr std::string_view glassCardVariant = "glass";

} // namespace keywords
} // namespace hqxthemekit
