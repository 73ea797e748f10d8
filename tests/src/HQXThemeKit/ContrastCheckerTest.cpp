/*
 * Checks the path from a colour text to a contrast ratio: the text is read into four channels
 * between 0 and 1, these give a relative luminance, and two luminances give the ratio. Alpha is
 * read but plays no part in the luminance. A text that cannot be read gives black rather than an
 * error, so callers always get a number. The last test follows the same text form into a QColor.
 */
#include "HQXThemeKit/ThemeContrastChecker.h"

#include <gtest/gtest.h>

using hqxthemekit::ThemeContrastChecker;

namespace {

// A text and the channels expected from it, each as a fraction of 255.
struct HexCase {
    const char16_t *text;
    double r, g, b, a;
};

TEST(ContrastChecker, ReadsColourTexts) {
    const double x80 = 128.0 / 255.0;
    // After trimming, exactly eight characters mean alpha first; any other length is opaque. The
    // digits are read as one number and split into bytes: "FFF" is 0x000FFF, so red 0, green 15
    // and blue 255, and "12345G" stops at 0x12345, so red 1, green 0x23 and blue 0x45.
    const HexCase cases[] = {
        {u"#FF8000", 1, x80, 0, 1},
        {u"FF8000", 1, x80, 0, 1},
        {u"80FF0000", 1, 0, 0, x80},
        {u" #2B211B ", 0x2B / 255.0, 0x21 / 255.0, 0x1B / 255.0, 1},
        {u"#FFF", 0, 15 / 255.0, 1, 1},                         // short forms are not expanded
        {u"", 0, 0, 0, 1},                                      // nothing to read: opaque black
        {u"xyz", 0, 0, 0, 1},                                   // no hex digit
        {u"zzzzzzzz", 0, 0, 0, 0},                              // eight characters: alpha byte 0
        {u"#12345G", 1 / 255.0, 0x23 / 255.0, 0x45 / 255.0, 1}, // read up to the G
        {u"0xFF0000", 1, 0, 0, 0},                              // eight characters, prefix skipped
        {u"#ff8000", 1, x80, 0, 1},                             // lower case digits
        {u"\u00A0#1A2B211B\u2003", 0x2B / 255.0, 0x21 / 255.0, 0x1B / 255.0, 0x1A / 255.0},
        {u"#FFFFFFFFFFFFFFFFFF", 1, 1, 1, 1}, // overflow saturates
        {u"(#00FF00)", 0, 1, 0, 1},           // punctuation trimmed from both ends
        {u"é00FF00", 0, 0, 0, 1},             // letters are not trimmed; é stops the scan
    };
    for (const auto &c : cases) {
        const auto got = ThemeContrastChecker::rgbComponents(QStringView(c.text));
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_NEAR(got.r, c.r, 1e-9);
        EXPECT_NEAR(got.g, c.g, 1e-9);
        EXPECT_NEAR(got.b, c.b, 1e-9);
        EXPECT_NEAR(got.a, c.a, 1e-9);
    }
}

TEST(ContrastChecker, RelativeLuminance) {
    // Black must be exactly 0, while the tolerance of 5e-7 fits luminances given to six decimals.
    const struct {
        const char16_t *hex;
        double luminance;
        double tolerance;
    } cases[] = {
        {u"#000000", 0, 0},           {u"#FFFFFF", 1, 1e-12},         {u"#2B211B", 0.016804, 5e-7},
        {u"#FAF6F0", 0.925268, 5e-7}, {u"#802B211B", 0.016804, 5e-7}, // alpha is ignored
    };
    for (const auto &c : cases)
        EXPECT_NEAR(ThemeContrastChecker::relativeLuminance(QStringView(c.hex)), c.luminance,
                    c.tolerance)
            << QString::fromUtf16(c.hex).toStdString();
}

TEST(ContrastChecker, ContrastRatios) {
    // The ratio is the lighter luminance plus 0.05 over the darker plus 0.05. Black and white give
    // 1.05 / 0.05 = 21; #2B211B on #FAF6F0 gives 0.975268 / 0.066804, about 14.60.
    const struct {
        const char16_t *fg;
        const char16_t *bg;
        double ratio;
    } cases[] = {
        {u"#000000", u"#FFFFFF", 21.0}, {u"#FFFFFF", u"#000000", 21.0},
        {u"#B8523A", u"#B8523A", 1.0},  {u"#2B211B", u"#FAF6F0", 14.60},
        {u"#FFFFFF", u"#B8523A", 4.88}, {u"#777777", u"#FFFFFF", 4.48}, // just below the 4.5 line
    };
    for (const auto &c : cases) {
        const QStringView fg(c.fg), bg(c.bg);
        EXPECT_NEAR(ThemeContrastChecker::contrastRatio(fg, bg), c.ratio, 0.005)
            << QString::fromUtf16(c.fg).toStdString() << " on "
            << QString::fromUtf16(c.bg).toStdString();
        // Swapping text and background must not matter: the lighter colour goes on top of the
        // fraction whichever argument it is.
        EXPECT_DOUBLE_EQ(ThemeContrastChecker::contrastRatio(fg, bg),
                         ThemeContrastChecker::contrastRatio(bg, fg));
    }
    // The ratio has to stay unrounded: 4.48 taken to one decimal would be 4.5 and reach the line.
    EXPECT_LT(ThemeContrastChecker::contrastRatio(u"#777777", u"#FFFFFF"), 4.5);
}

TEST(ContrastChecker, ColourCarriesAlpha) {
    // The text has alpha in front, while QColor names its channels, so a mixed-up order would show
    // here: four different bytes must each land in their own place.
    const QColor c = hqxthemekit::colorFromHex(u"#1A2B211B");
    EXPECT_EQ(c.red(), 0x2B);
    EXPECT_EQ(c.green(), 0x21);
    EXPECT_EQ(c.blue(), 0x1B);
    EXPECT_EQ(c.alpha(), 0x1A);
}

} // namespace
