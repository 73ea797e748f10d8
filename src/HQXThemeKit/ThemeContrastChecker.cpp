/*
 * Turns colour texts into RGBA components and derives luminance and contrast from them.
 * rgbComponents trims the text, scans what remains as one number and cuts the channels out of its
 * bits. The other entry points build on that result, so relativeLuminance, contrastRatio and
 * colorFromHex agree on how a malformed text reads. Nothing is reported as an error and no state
 * is kept between calls.
 */
#include "HQXThemeKit/ThemeContrastChecker.h"

#include <QTextBoundaryFinder>

#include <cmath>
#include <cstdint>
#include <limits>

namespace hqxthemekit {
namespace {

// Letters, marks and numbers of any script count as alphanumeric.
bool isAlphanumeric(char32_t cp) {
    switch (QChar::category(cp)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Code point starting at i and its length in UTF-16 units.
char32_t codePointAt(QStringView s, qsizetype i, qsizetype &len) {
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        len = 2;
        return QChar::surrogateToUcs4(c, s[i + 1]);
    }
    len = 1;
    return c.unicode();
}

// Needs end >= 1. Stepping back by a whole surrogate pair keeps the trim from cutting a character
// in two.
char32_t codePointBefore(QStringView s, qsizetype end, qsizetype &len) {
    const QChar c = s[end - 1];
    if (c.isLowSurrogate() && end >= 2 && s[end - 2].isHighSurrogate()) {
        len = 2;
        return QChar::surrogateToUcs4(s[end - 2], c);
    }
    len = 1;
    return c.unicode();
}

// Drops the leading "#": "#FF8800" becomes "FF8800". A text without any alphanumeric character
// trims to an empty view, which scans as 0 and gives opaque black.
QStringView trimNonAlphanumeric(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end) {
        qsizetype len = 1;
        if (isAlphanumeric(codePointAt(s, begin, len)))
            break;
        begin += len;
    }
    while (end > begin) {
        qsizetype len = 1;
        if (isAlphanumeric(codePointBefore(s, end, len)))
            break;
        end -= len;
    }
    return s.sliced(begin, end - begin);
}

// Length in user-perceived characters (grapheme clusters).
qsizetype characterCount(QStringView s) {
    bool ascii = true;
    for (QChar c : s)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return s.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s.toString());
    qsizetype count = 0;
    // toNextBoundary starts from 0 and returns -1 past the end, so each positive position closes
    // one cluster.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

std::uint64_t scanHex(QStringView s) {
    qsizetype i = 0;
    if (s.size() >= 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X'))
        i = 2;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < s.size(); ++i) {
        const int d = hexValue(s[i]);
        if (d < 0)
            break;
        // Tested before the shift: a value above max >> 4 has one of its top four bits set, and
        // shifting would push it out. Sixteen F digits still fit; a seventeenth saturates.
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4))
            overflow = true;
        value = (value << 4) | static_cast<std::uint64_t>(d);
    }
    return overflow ? std::numeric_limits<std::uint64_t>::max() : value;
}

double linearise(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

RgbComponents ThemeContrastChecker::rgbComponents(QStringView hex) {
    const QStringView trimmed = trimNonAlphanumeric(hex);
    const std::uint64_t v = scanHex(trimmed);
    RgbComponents c;
    c.r = static_cast<double>((v >> 16) & 0xFF) / 255.0;
    c.g = static_cast<double>((v >> 8) & 0xFF) / 255.0;
    c.b = static_cast<double>(v & 0xFF) / 255.0;
    // "80FF0000" has eight characters, so its top byte 0x80 gives alpha 128 / 255, about 0.5, and
    // red is 1.
    c.a = characterCount(trimmed) == 8 ? static_cast<double>((v >> 24) & 0xFF) / 255.0 : 1.0;
    return c;
}

double ThemeContrastChecker::relativeLuminance(QStringView hex) {
    const RgbComponents c = rgbComponents(hex);
    return (0.2126 * linearise(c.r) + 0.7152 * linearise(c.g)) + 0.0722 * linearise(c.b);
}

double ThemeContrastChecker::contrastRatio(QStringView foregroundHex, QStringView backgroundHex) {
    const double l1 = relativeLuminance(foregroundHex);
    const double l2 = relativeLuminance(backgroundHex);
    // Adding 0.05 keeps the divisor above zero on black: white on black gives 1.05 / 0.05 = 21,
    // equal colours give 1.
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

QColor colorFromHex(QStringView hex) {
    const RgbComponents c = ThemeContrastChecker::rgbComponents(hex);
    return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g),
                            static_cast<float>(c.b), static_cast<float>(c.a));
}

} // namespace hqxthemekit
