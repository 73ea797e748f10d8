/*
 * Checks how one cell of typed text is coloured and where the cells are placed. The first test
 * builds a CellStyle from the fallback theme and takes its expected colours from that same theme;
 * the second passes font metrics to layoutCells and works out the expected positions from those
 * same metrics. A changed theme colour or another glyph width therefore moves both sides of a
 * comparison together.
 */
#include "Study/Views/Pad/CellStyle.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace studyviews;
using qwcore::CharCell;
using S = qwcore::SemanticCharState;

namespace {

// Takes the colour by value, so the theme's own colour keeps its alpha.
QColor alpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}

// Makes one cell per byte, so the text must be ASCII; a letter of several UTF-8 bytes would be
// split over several cells.
std::vector<CharCell> cellsOf(const std::string &text) {
    std::vector<CharCell> cells;
    for (char c : text)
        cells.push_back({std::string(1, c), S::untyped, false});
    return cells;
}

} // namespace

TEST(CellStyle, EachStateHasItsColoursAndUnderline) {
    const auto &theme = hqxthemekit::AppThemeDefinition::classicFallback();
    const auto &c = theme.color;
    const CellStyle style(theme);
    struct Case {
        const char *name;
        S state;
        bool marked;
        CellLook expected;
    };
    // The mark adds an underline and leaves the colours alone: wrong keeps its danger tint with or
    // without it. Composing is underlined either way.
    const Case cases[] = {
        {"typed", S::typedOk, false, {c.textColor(), {}, false}},
        {"fixed", S::typedFixed, false, {c.warningColor(), {}, false}},
        {"cursor", S::cursor, false, {c.textColor(), alpha(c.accentColor(), 0.28), false}},
        {"wrong", S::wrong, false, {c.dangerColor(), alpha(c.dangerColor(), 0.18), false}},
        {"composing", S::composing, false, {c.accentColor(), {}, true}},
        {"composing and marked", S::composing, true, {c.accentColor(), {}, true}},
        {"first-letter hint", S::hintFirstLetter, false, {c.textSecondaryColor(), {}, false}},
        {"masked", S::hintMasked, false, {alpha(c.textSecondaryColor(), 0.55), {}, false}},
        {"hidden", S::hidden, false, {alpha(c.textSecondaryColor(), 0.35), {}, false}},
        {"untyped", S::untyped, false, {c.textSecondaryColor(), {}, false}},
        {"untyped and marked", S::untyped, true, {c.textSecondaryColor(), {}, true}},
        {"wrong and marked", S::wrong, true, {c.dangerColor(), alpha(c.dangerColor(), 0.18), true}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const CellLook look = style.look({"a", k.state, k.marked});
        // Comparing rgba() compares 8 bits per channel, alpha included.
        EXPECT_EQ(look.foreground.rgba(), k.expected.foreground.rgba());
        EXPECT_EQ(look.background.has_value(), k.expected.background.has_value());
        // A failed EXPECT lets the test go on, so both optionals are checked again before they are
        // dereferenced.
        if (look.background && k.expected.background) {
            EXPECT_EQ(look.background->rgba(), k.expected.background->rgba());
        }
        EXPECT_EQ(look.underline, k.expected.underline);
    }
}

TEST(CellStyle, LinesBreakAfterWhiteSpaceAndKeepWordsWhole) {
    QFont font(QStringLiteral("Noto Sans Mono"));
    font.setPixelSize(20);
    const QFontMetricsF m(font);
    // The expected positions are multiples of this one advance, which holds for a fixed-width font
    // where the space is as wide as a letter.
    const double w = m.horizontalAdvance(QStringLiteral("a"));

    // Room for 8 cells: "one two " fits, "three" moves to the second line.
    const auto cells = cellsOf("one two three");
    // The half cell to spare keeps rounding from deciding the break. "one two " fills indexes 0 to
    // 7, so index 8 is the "t" of "three".
    const CellLayout layout = layoutCells(cells, m, 8.5 * w, 6);
    ASSERT_EQ(layout.rects.size(), cells.size());
    EXPECT_DOUBLE_EQ(layout.rects[4].left(), 4 * w);
    EXPECT_DOUBLE_EQ(layout.rects[8].left(), 0);
    EXPECT_DOUBLE_EQ(layout.rects[8].top(), m.height() + 6);
    // Two lines have one gap of 6 between them and none after the last.
    EXPECT_DOUBLE_EQ(layout.size.height(), 2 * m.height() + 6);

    // A word longer than the line breaks between its characters.
    const CellLayout longWord = layoutCells(cellsOf("abcdefghij"), m, 4.5 * w, 6);
    // Four cells fit into 4.5 widths, so "e" at index 4 starts the second line.
    EXPECT_DOUBLE_EQ(longWord.rects[4].left(), 0);
    EXPECT_GT(longWord.rects[4].top(), 0);

    const CellLayout none = layoutCells({}, m, 100, 6);
    EXPECT_TRUE(none.rects.empty());
    // Empty text still takes the height of one line.
    EXPECT_DOUBLE_EQ(none.size.height(), m.height());
}
