/*
 * Turns the typing state of cells into colours and places the cells on wrapped lines. CellStyle
 * copies its colours from a theme when built, so a new theme needs a new object. The layout works
 * separately from the colours, on text and font metrics alone.
 */
#include "Study/Views/Pad/CellStyle.h"

#include "HQXThemeKit/ThemeGeometry.h"

namespace studyviews {

using qwcore::SemanticCharState;

CellStyle::CellStyle(const hqxthemekit::AppThemeDefinition &theme)
    : text_(hqxthemekit::tokenColor(theme.color.text)),
      textSecondary_(hqxthemekit::tokenColor(theme.color.textSecondary)),
      accent_(hqxthemekit::tokenColor(theme.color.accent)),
      warning_(hqxthemekit::tokenColor(theme.color.warning)),
      danger_(hqxthemekit::tokenColor(theme.color.danger)) {}

namespace {
// Scales the alpha the colour already has instead of replacing it: alpha 0.5 faded by 0.28 gives
// 0.14.
QColor faded(QColor c, double opacity) {
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return c;
}
} // namespace

CellLook CellStyle::look(const qwcore::CharCell &cell) const {
    CellLook out;
    switch (cell.state) {
    case SemanticCharState::typedOk:
        out.foreground = text_;
        break;
    case SemanticCharState::typedFixed:
        out.foreground = warning_;
        break;
    case SemanticCharState::cursor:
        out.foreground = text_;
        out.background = faded(accent_, 0.28);
        break;
    case SemanticCharState::wrong:
        out.foreground = danger_;
        out.background = faded(danger_, kWrongTint);
        break;
    case SemanticCharState::composing:
        out.foreground = accent_;
        out.underline = true;
        break;
    case SemanticCharState::hintFirstLetter:
    case SemanticCharState::untyped:
        out.foreground = textSecondary_;
        break;
    case SemanticCharState::hintMasked:
        out.foreground = faded(textSecondary_, 0.55);
        break;
    case SemanticCharState::hidden:
        out.foreground = faded(textSecondary_, 0.35);
        break;
    }
    // A marked cell is underlined in any state, and a composing cell keeps its underline without
    // the mark.
    out.underline = out.underline || cell.marked;
    return out;
}

// Places word by word. With advances of 10 and a maxWidth of 50, "abc de fg" puts "abc " on the
// first line, because "de" would end at 60; "de fg" fills the second line to exactly 50, which
// still fits.
CellLayout layoutCells(const std::vector<qwcore::CharCell> &cells, const QFontMetricsF &metrics,
                       double maxWidth, double lineGap) {
    CellLayout out;
    const std::size_t n = cells.size();
    out.rects.resize(n);
    out.baselines.resize(n);
    std::vector<double> advance(n);
    for (std::size_t i = 0; i < n; ++i)
        advance[i] = metrics.horizontalAdvance(QString::fromStdString(cells[i].ch));
    auto blank = [&](std::size_t i) {
        return cells[i].ch == " " || cells[i].ch == "\t" || cells[i].ch == "\n";
    };

    const double lineHeight = metrics.height();
    double x = 0, y = 0, widest = 0;
    std::size_t i = 0;
    while (i < n) {
        // One word: its letters, then the white space after it.
        std::size_t end = i;
        double letters = 0;
        while (end < n && !blank(end))
            letters += advance[end++];
        // Only the letters are measured, so white space after a word never pushes that word to the
        // next line. A word at x = 0 stays there, which avoids an empty line.
        if (x > 0 && x + letters > maxWidth) {
            x = 0;
            y += lineHeight + lineGap;
        }
        while (end < n && blank(end))
            ++end;
        for (; i < end; ++i) {
            // Splits a word that is wider than a whole line. White space does not wrap here, so it
            // may hang past maxWidth, and it still counts towards the widest line.
            if (x > 0 && !blank(i) && x + advance[i] > maxWidth) {
                x = 0;
                y += lineHeight + lineGap;
            }
            out.rects[i] = QRectF(x, y, advance[i], lineHeight);
            out.baselines[i] = y + metrics.ascent();
            x += advance[i];
            widest = std::max(widest, x);
        }
    }
    // With no cells the size is still one line high, with zero width.
    out.size = QSizeF(widest, n == 0 ? lineHeight : y + lineHeight);
    return out;
}

} // namespace studyviews
