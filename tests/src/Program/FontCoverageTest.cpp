// Every face the program names draws every letter of the shipped content and of the interface
// texts in both languages: a face that merely resolves can still lack "ể" or "ắ" and fall back
// to another face in the middle of a word.
#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "HQXAuthKit/AuthFonts.h"
#include "HQXFeedbackKit/FeedbackFonts.h"
#include "HQXThemeKit/ThemeFonts.h"

namespace {

// The letters (and combining marks) of every text file the program ships: the interface tables
// (Vietnamese keys, English values), the theme catalog, the content packs and sample data.
std::set<char32_t> shippedLetters() {
    const QString root = qEnvironmentVariable("QW_SOURCE_DIR") + QStringLiteral("/resources");
    std::set<char32_t> letters;
    QDirIterator it(root, {QStringLiteral("*.json"), QStringLiteral("*.csv")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ++files;
        for (const char32_t c : QString::fromUtf8(f.readAll()).toUcs4())
            if (QChar::isLetter(c) || QChar::category(c) == QChar::Mark_NonSpacing)
                letters.insert(c);
    }
    EXPECT_GT(files, 0) << "no shipped texts under " << root.toStdString();
    return letters;
}

// IPA letters of the pronunciations (U+0250 to U+02FF, and the Greek letters IPA borrows): a
// face for words may leave them to the next face of its design, as long as one of them draws them.
bool isPhonetic(char32_t c) {
    return (c >= 0x250 && c <= 0x2FF) || c == U'θ' || c == U'β' || c == U'χ';
}

// The letters `family` has no glyph for, at both weights the screens use.
QString missingLetters(const QString &family, const std::set<char32_t> &letters) {
    QString missing;
    for (const QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
        QFont font(family);
        font.setPixelSize(16);
        font.setWeight(weight);
        const QRawFont raw = QRawFont::fromFont(font);
        for (const char32_t c : letters)
            if (!raw.supportsCharacter(c) && !missing.contains(QString::fromUcs4(&c, 1)))
                missing += QString::fromUcs4(&c, 1);
    }
    return missing;
}

struct NamedDesign {
    std::string user;
    QStringList families; // first choice first
};

std::vector<NamedDesign> namedDesigns() {
    using hqxthemekit::ThemeFontDesign;
    std::vector<NamedDesign> designs = {
        {"standard theme text", hqxthemekit::themeTextFamilies(ThemeFontDesign::standard)},
        {"serif theme text", hqxthemekit::themeTextFamilies(ThemeFontDesign::serif)},
        {"rounded theme text", hqxthemekit::themeTextFamilies(ThemeFontDesign::rounded)},
        {"monospaced theme text", hqxthemekit::themeTextFamilies(ThemeFontDesign::monospaced)},
        {"sign-in code field", {QString::fromLatin1(hqxauthkit::kMonospacedFamily)}},
        {"feedback receipt", {QString::fromLatin1(hqxfeedbackkit::kMonospacedFamily)}},
        // The application font is a generic name; the face it resolves to is what draws.
        {"application font", {QFontInfo(QGuiApplication::font()).family()}},
    };
    return designs;
}

TEST(FontCoverage, EveryNamedFaceIsInstalledAndDrawsEveryShippedLetter) {
    const std::set<char32_t> letters = shippedLetters();
    // The texts are Vietnamese: the letters with two marks must be among them.
    for (const char32_t c : std::u32string_view(U"ểếốẫắ"))
        ASSERT_TRUE(letters.count(c)) << "missing U+" << std::hex << uint32_t(c);
    std::set<char32_t> words;
    for (const char32_t c : letters)
        if (!isPhonetic(c))
            words.insert(c);

    for (const NamedDesign &design : namedDesigns()) {
        SCOPED_TRACE(design.user);
        ASSERT_FALSE(design.families.isEmpty());
        std::set<char32_t> undrawn = letters;
        for (const QString &family : design.families) {
            SCOPED_TRACE(family.toStdString());
            // A family that is not installed resolves to some other face.
            ASSERT_EQ(QFontInfo(QFont(family)).family().toStdString(), family.toStdString());
            ASSERT_TRUE(QRawFont::fromFont(QFont(family)).isValid());
            const QString missing = missingLetters(family, words);
            EXPECT_TRUE(missing.isEmpty()) << "no glyph for: " << missing.toStdString();
            const QString lacks = missingLetters(family, undrawn);
            std::set<char32_t> still;
            for (const char32_t c : lacks.toUcs4())
                still.insert(c);
            undrawn = still;
        }
        QString left;
        for (const char32_t c : undrawn)
            left += QString::fromUcs4(&c, 1);
        EXPECT_TRUE(left.isEmpty()) << "no face of the design draws: " << left.toStdString();
    }
}

// How many pixel rows of `marked`, drawn in `font`, hold a clear part (at least a third dark) of
// what it draws above `base`: its mark.
int markRows(const QFont &font, const QString &marked, const QString &base) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(marked) + 8, height = metrics.height() + 8;
    const auto draw = [&](const QString &text) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(4, 4 + metrics.ascent(), text);
        return image;
    };
    const QImage mark = draw(marked), plain = draw(base);
    int baseTop = height;
    for (int y = 0; y < height && baseTop == height; ++y)
        for (int x = 0; x < width; ++x)
            if (qGray(plain.pixel(x, y)) < 200) {
                baseTop = y;
                break;
            }
    int rows = 0;
    for (int y = 0; y + 1 < baseTop; ++y) {
        int darkest = 255;
        for (int x = 0; x < width; ++x)
            darkest = std::min(darkest, qGray(mark.pixel(x, y)));
        if (darkest <= 170)
            ++rows;
    }
    return rows;
}

// The tilde is a wave: drawn in the theme's faces at the sizes the screens give Vietnamese text,
// it takes at least two pixel rows, more as the text grows, never the one row of a bar that
// makes "Gõ" read as "Gō".
TEST(FontCoverage, EveryTildeIsDrawnAsAWaveAtTheScreensSizes) {
    using hqxthemekit::ThemeFontDesign;
    const std::pair<const char *, const char *> letters[] = {
        {"ã", "a"}, {"ẽ", "e"}, {"õ", "o"}, {"ũ", "u"}, {"ỹ", "y"}};
    for (const ThemeFontDesign design : {ThemeFontDesign::standard, ThemeFontDesign::serif,
                                         ThemeFontDesign::rounded, ThemeFontDesign::monospaced})
        for (const QFont::Weight weight : {QFont::Normal, QFont::Bold})
            for (const int size : {17, 19, 22, 26, 30, 44}) {
                hqxthemekit::ThemeFontSpec spec;
                spec.pixelSize = size;
                spec.weight = weight;
                spec.design = design;
                const QFont font = hqxthemekit::makeThemeFont(spec);
                const int wanted = std::max(2, int(std::lround(size / 10.0)));
                for (const auto &[marked, base] : letters) {
                    SCOPED_TRACE(QStringLiteral("%1 %2 px %3 %4")
                                     .arg(QFontInfo(font).family())
                                     .arg(size)
                                     .arg(weight == QFont::Bold ? "bold" : "regular")
                                     .arg(QString::fromUtf8(marked))
                                     .toStdString());
                    EXPECT_GE(markRows(font, QString::fromUtf8(marked), QString::fromUtf8(base)),
                              wanted);
                }
            }
}

// The check itself tells a face that lacks the letters from one that has them.
TEST(FontCoverage, TheCheckFindsTheLettersAFaceLacks) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    if (QFontInfo(font).family() != font.family())
        GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    const QRawFont raw = QRawFont::fromFont(font);
    EXPECT_TRUE(raw.supportsCharacter(U'a'));
    EXPECT_FALSE(raw.supportsCharacter(U'ể'));
}

// The application's own font (the menu bar's "Gõ", native buttons) draws its tilde as a wave too,
// at its own size and larger.
TEST(FontCoverage, TheApplicationFontDrawsTheTildeAsAWave) {
    hqxthemekit::unhintApplicationFont();
    QFont font = QGuiApplication::font();
    for (const int size : {13, 16, 19, 26}) {
        font.setPixelSize(size);
        SCOPED_TRACE(
            QStringLiteral("%1 %2 px").arg(QFontInfo(font).family()).arg(size).toStdString());
        EXPECT_GE(markRows(font, QStringLiteral("õ"), QStringLiteral("o")),
                  std::max(2, int(std::lround(size / 10.0))));
    }
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
