/*
 * Checks the plant and mastery ring icons as plain data, and the system icons by the pixels they
 * draw. The shape and ring tests need no application object, since they only compare paths,
 * colours, numbers and texts; the tests that make pixmaps create a QApplication first. Shapes are
 * compared by their order in the list, where the ground, if asked for, comes before the plant. For
 * the flame and the trophy, inkOf reduces the image to a count of connected pieces and a bounding
 * box, and the tests then measure the ink row by row inside that box.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <vector>

#include "DesignSystem/MasteryRingIcon.h"
#include "DesignSystem/PlantTreeIcon.h"
#include "DesignSystem/SystemIcons.h"

namespace {

using designsystem::PlantShape;
using designsystem::plantShapes;

const QColor kDimmed(100, 110, 120);
// QColor compares its 16-bit components, so these are built from fractions. An 8-bit colour that
// looks the same would not be equal: 0.19 is stored as 12452, while 48 of 255 is stored as 12336.
const QColor kLeaf = QColor::fromRgbF(0.19f, 0.72f, 0.45f);
const QColor kBlossom = QColor::fromRgbF(0.98f, 0.74f, 0.16f);
const QColor kCentre = QColor::fromRgbF(0.93f, 0.46f, 0.16f);

// Strokes are left out because the stem has the leaf colour too and would otherwise count as one
// more leaf.
int countFilled(const std::vector<PlantShape> &shapes, const QColor &color) {
    int n = 0;
    for (const auto &s : shapes)
        n += !s.stroke && s.color == color;
    return n;
}

TEST(PlantTreeIcon, PartsPerLevel) {
    struct Case {
        int level;
        int leaves; // leaf-coloured fills
        int blossoms;
        int centres;
    };
    // Levels 1 and 2 have equal counts, and so have 4 and 5; the stem's top is therefore checked
    // against each level's own height as well.
    const Case cases[] = {{1, 2, 1, 0}, {2, 2, 1, 0}, {3, 4, 3, 1}, {4, 4, 5, 1}, {5, 4, 5, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        // A 32 × 32 box makes one grid unit one pixel with no offset, so the expected numbers
        // below are plain grid coordinates with the ground line at 26.5.
        const auto shapes = plantShapes(c.level, 32, 32, false, kDimmed);
        EXPECT_EQ(countFilled(shapes, kLeaf), c.leaves);
        EXPECT_EQ(countFilled(shapes, kBlossom), c.blossoms);
        EXPECT_EQ(countFilled(shapes, kCentre), c.centres);
        ASSERT_TRUE(shapes[0].stroke); // the stem
        EXPECT_EQ(shapes[0].color, kLeaf);
        // The bounding box is that of the path without its pen width, so its top is exactly the
        // stem's upper end.
        const double top = 26.5 - designsystem::plantStemHeight(c.level);
        EXPECT_NEAR(shapes[0].path.boundingRect().top(), top, 1e-9);
    }
}

TEST(PlantTreeIcon, LevelsOutOfRangeAreClamped) {
    // Anything below 0 is drawn as level 0: a single seed in the caller's dimmed colour at 0.45
    // opacity.
    const auto seed = plantShapes(-3, 32, 32, false, kDimmed);
    ASSERT_EQ(seed.size(), 1u);
    QColor dim = kDimmed;
    dim.setAlphaF(0.45f);
    EXPECT_EQ(seed[0].color, dim);
    // The seed is 6.4 wide around x = 16 and runs from 21.3 to 25.7, which leaves it 0.8 above the
    // ground line.
    EXPECT_EQ(seed[0].path.boundingRect(), QRectF(16 - 3.2, 26.5 - 5.2, 6.4, 4.4));
    EXPECT_EQ(designsystem::plantAccessibleName(-3), QString::fromUtf8("Chưa gặp"));

    const auto nine = plantShapes(9, 32, 32, true, kDimmed);
    const auto five = plantShapes(5, 32, 32, true, kDimmed);
    // The sizes must match before the loop, which indexes both lists by the length of the first.
    ASSERT_EQ(nine.size(), five.size());
    for (size_t i = 0; i < nine.size(); ++i)
        EXPECT_EQ(nine[i].path, five[i].path);
    EXPECT_EQ(designsystem::plantAccessibleName(9), QString::fromUtf8("Mức thuộc 5 trên 5"));
}

TEST(PlantTreeIcon, StripBoxCentresTheGridAndGroundMovesNothing) {
    // 14 × 20: u = 14 / 32, the 32-unit square centred vertically (oy = 3).
    const double u = 14.0 / 32;
    const auto plain = plantShapes(0, 14, 20, false, kDimmed);
    ASSERT_EQ(plain.size(), 1u);
    // With u = 0.4375 the ground line falls at 3 + 11.59375 = 14.59375, and the seed's top 2.275
    // above it, at 12.31875.
    const double gy = 3 + 26.5 * u;
    EXPECT_NEAR(plain[0].path.boundingRect().top(), gy - 5.2 * u, 1e-9);
    EXPECT_NEAR(plain[0].path.boundingRect().center().x(), 7, 1e-9);

    for (int level = 0; level <= 5; ++level) {
        SCOPED_TRACE(level);
        const auto without = plantShapes(level, 14, 20, false, kDimmed);
        const auto with = plantShapes(level, 14, 20, true, kDimmed);
        // The ground adds exactly one stroke at the front, so every plant shape moves up one index
        // while its path stays the same.
        ASSERT_EQ(with.size(), without.size() + 1);
        EXPECT_TRUE(with[0].stroke);
        for (size_t i = 0; i < without.size(); ++i)
            EXPECT_EQ(with[i + 1].path, without[i].path);
    }
}

TEST(MasteryRingIcon, ArcColourWidthAndTexts) {
    const auto zero = designsystem::masteryRingLook(0, 20);
    EXPECT_EQ(zero.fraction, 0);
    EXPECT_DOUBLE_EQ(zero.lineWidth, 2.2);
    EXPECT_DOUBLE_EQ(designsystem::masteryRingLook(3, 40).lineWidth, 3.4);

    const auto three = designsystem::masteryRingLook(3, 40);
    EXPECT_DOUBLE_EQ(three.fraction, 0.6);
    EXPECT_EQ(three.ring, QColor::fromRgbF(0.96f, 0.72f, 0.15f));
    // Level 7 is clamped to 5: a full ring, in the same green as the plant's leaves.
    const auto five = designsystem::masteryRingLook(7, 40);
    EXPECT_DOUBLE_EQ(five.fraction, 1);
    EXPECT_EQ(five.ring, QColor::fromRgbF(0.19f, 0.72f, 0.45f));

    // At level 0 the arc is empty, yet the texts read 1 of 5. The tooltip also calls the phrase
    // new and omits the shortcut hint that the other levels carry.
    EXPECT_EQ(designsystem::masteryRingToolTip(0),
              QString::fromUtf8("Cụm mới · Mức thuộc 1/5 (Hạt)"));
    EXPECT_EQ(designsystem::masteryRingAccessibleName(0), QString::fromUtf8("Mức thuộc 1 trên 5"));
    EXPECT_EQ(designsystem::masteryRingToolTip(3),
              QString::fromUtf8("Mức thuộc 3/5 · Cây non (Alt+1–5 để sửa)"));
    EXPECT_EQ(designsystem::masteryRingToolTip(5),
              QString::fromUtf8("Mức thuộc 5/5 · Ra quả (Alt+1–5 để sửa)"));
}

TEST(SystemIcons, EveryNameDrawsInItsTint) {
    int argc = 0;
    QApplication app(argc, nullptr);
    const QColor tint(200, 30, 40);
    for (const QString &name : designsystem::SystemIcons::names()) {
        SCOPED_TRACE(name.toStdString());
        const QImage image = designsystem::SystemIcons::pixmap(name, 24, tint, 2).toImage();
        // A 24-unit icon at a device pixel ratio of 2 has 48 × 48 real pixels.
        ASSERT_EQ(image.size(), QSize(48, 48));
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor px = image.pixelColor(x, y);
                // Only fully opaque pixels are compared; the partly transparent ones on smoothed
                // edges can lose colour precision to premultiplied alpha.
                if (px.alpha() == 255) {
                    ++opaque;
                    EXPECT_EQ(px.rgb(), tint.rgb());
                }
            }
        // Without this minimum a blank image would pass, since the colour check would have no
        // pixel to look at.
        EXPECT_GT(opaque, 20);
    }
    EXPECT_TRUE(designsystem::SystemIcons::pixmap("no.such.icon", 24, tint).isNull());

    // The plant pixmap is the cached drawing of its shapes: the same object on a second call.
    const QPixmap a = designsystem::plantPixmap(4, 24, 32, true, kDimmed, 1);
    const QPixmap b = designsystem::plantPixmap(4, 24, 32, true, kDimmed, 1);
    // Copies of one pixmap share a cacheKey, whereas a second drawing would get its own even with
    // identical pixels. The next check shows that the level takes part in the lookup.
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_NE(a.cacheKey(), designsystem::plantPixmap(3, 24, 32, true, kDimmed, 1).cacheKey());
}

// Ink pieces of an icon (4-connected opaque pixels) and the box they fill.
struct Ink {
    int pieces = 0;
    QRect box;
};
// Scans row by row and floods outward from each opaque pixel not yet seen, so each flood is one
// piece. An explicit stack replaces recursion, which keeps large areas from using up the call
// stack.
Ink inkOf(const QImage &image) {
    Ink ink;
    std::vector<char> seen(std::size_t(image.width() * image.height()), 0);
    // A pixel counts as ink from about half coverage, so faint smoothed edges neither join pieces
    // nor widen the box.
    const auto opaque = [&](int x, int y) { return qAlpha(image.pixel(x, y)) > 127; };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!opaque(x, y) || seen[std::size_t(y * image.width() + x)])
                continue;
            ++ink.pieces;
            std::vector<QPoint> stack{{x, y}};
            seen[std::size_t(y * image.width() + x)] = 1;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                // The box starts as a null rectangle, and uniting that with a pixel gives just the
                // pixel, so no first-pixel case is needed.
                ink.box |= QRect(p, QSize(1, 1));
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    // This must come before the lookup in seen: an x of -1 would otherwise land on
                    // the last pixel of the row above.
                    if (q.x() < 0 || q.y() < 0 || q.x() >= image.width() || q.y() >= image.height())
                        continue;
                    char &mark = seen[std::size_t(q.y() * image.width() + q.x())];
                    if (!mark && opaque(q.x(), q.y())) {
                        // Marking on push, not on pop, keeps a pixel with several inked neighbours
                        // from being stacked twice.
                        mark = 1;
                        stack.push_back(q);
                    }
                }
            }
        }
    return ink;
}

TEST(SystemIcons, TheFlameIsOneTallTongueOfFireNotARayedSun) {
    int argc = 0;
    QApplication app(argc, nullptr);
    const QImage flame = designsystem::SystemIcons::pixmap("flame", 64, Qt::black, 1).toImage();
    const Ink ink = inkOf(flame);
    // A sun is a disc and eight separate rays; a flame is one shape, taller than wide.
    EXPECT_EQ(ink.pieces, 1);
    EXPECT_GT(ink.box.height(), ink.box.width());
    // Its tip points up: the top row of ink is narrower than the widest row.
    int topRow = 0, widest = 0;
    for (int y = ink.box.top(); y <= ink.box.bottom(); ++y) {
        int row = 0;
        for (int x = 0; x < flame.width(); ++x)
            row += qAlpha(flame.pixel(x, y)) > 127;
        if (y == ink.box.top())
            topRow = row;
        widest = std::max(widest, row);
    }
    // The tip must be narrower than a quarter of the widest row: with a widest row of 40, a top of
    // 9 passes and 10 fails.
    EXPECT_LT(topRow * 4, widest);
}

// The trophy is a cup on a stem and a base: a flat wide rim on top, a narrow stem, a wide foot;
// never a star, whose top is a point.
TEST(SystemIcons, TheTrophyIsACupOnAStemNotAStar) {
    int argc = 0;
    QApplication app(argc, nullptr);
    const QImage trophy = designsystem::SystemIcons::pixmap("trophy", 64, Qt::black, 1).toImage();
    const Ink ink = inkOf(trophy);
    EXPECT_EQ(ink.pieces, 1);
    std::vector<int> rows;
    for (int y = ink.box.top(); y <= ink.box.bottom(); ++y) {
        int row = 0;
        for (int x = 0; x < trophy.width(); ++x)
            row += qAlpha(trophy.pixel(x, y)) > 127;
        rows.push_back(row);
    }
    const int widest = *std::max_element(rows.begin(), rows.end());
    // The rim, like the foot below, must be wider than half the widest row: at least 21 pixels
    // where the widest is 40.
    EXPECT_GT(rows.front() * 2, widest) << "the top is a point";
    EXPECT_GT(rows.back() * 2, widest) << "no foot";
    // The stem: somewhere in the lower half a row a fifth as wide as the widest.
    const auto lower = rows.begin() + std::ptrdiff_t(rows.size() / 2);
    // Searching only the lower half keeps a narrow row near the top from passing as the stem. With
    // a widest row of 40, the stem may be at most 7 pixels wide.
    EXPECT_LT(*std::min_element(lower, rows.end()) * 5, widest);
}

} // namespace
