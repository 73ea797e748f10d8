#pragma once
// The look the notice rows above the main window's pages share: the theme's text over a wash of
// one of its colours on the page's surface.

#include <QColor>
#include <QPalette>

namespace hqxthemekit {
class ThemeContext;
}

namespace shell {

// `base` with its window a wash of `tone` (`amount` of it, 0..1) over the theme's surface, and
// its text the theme's text.
QPalette noticePalette(const hqxthemekit::ThemeContext &context, const QColor &tone, double amount,
                       QPalette base);

} // namespace shell
