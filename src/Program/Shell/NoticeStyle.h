#pragma once
// The look the notice rows above the main window's pages share: the theme's text over a wash of
// one of its colours on the page's surface.

#include <QColor>
#include <QPalette>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace hqxthemekit {
class ThemeContext;
}

namespace shell {

// `base` with its window a wash of `tone` (`amount` of it, 0..1) over the theme's surface, and
// its text the theme's text.
QPalette noticePalette(const hqxthemekit::ThemeContext &context, const QColor &tone, double amount,
                       QPalette base);

// Lays `row` out as every notice row is: `label` (wrapped, selectable, named `name`) taking the
// width, then `extra` when given, then the close button `dismiss`.
void layOutNoticeRow(QWidget *row, QLabel *label, const QString &name, QToolButton *dismiss,
                     QWidget *extra = nullptr);
// The row in the theme: a wash of `tone` behind the theme's text, the body font, scaled margins.
void restyleNoticeRow(QWidget *row, QLabel *label, QToolButton *dismiss,
                      const hqxthemekit::ThemeContext &context, const QColor &tone, double amount);

} // namespace shell
