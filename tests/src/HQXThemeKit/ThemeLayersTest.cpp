/*
 * Renders the theme's ornament and pattern widgets into images and checks single pixels, and
 * decodes image bytes in a round trip. The images start transparent, so an alpha of 0 proves that
 * a widget painted nothing there. The widgets need a running QApplication.
 */
#include "HQXThemeKit/ThemeLayers.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace hqxthemekit;

namespace {

TEST(ThemeLayers, ImageDecoder) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // PNG is lossless, so the decoded pixel can be compared exactly.
    img.save(&buffer, "PNG");
    const auto decoded = PlatformImageDecoder::image(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_FALSE(PlatformImageDecoder::image("not an image"));
    EXPECT_FALSE(PlatformImageDecoder::image({}));
}

TEST(ThemeLayers, DecorationSlotDrawsOnlyItsOrnament) {
    AppThemeDefinition t = AppThemeDefinition::classicFallback();
    t.deco.cornerDeco = QStringLiteral("pixelCorners");
    CornerDecorationSlot slot(t, 1);
    slot.resize(300, 120);
    QImage img(300, 120, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // DrawChildren alone leaves out DrawWindowBackground, which render() includes by default. The
    // widget's background would otherwise fill the image and hide what the ornament paints.
    slot.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(img.pixelColor(5, 5), t.color.accentColor());
    EXPECT_EQ(img.pixelColor(295, 115), t.color.accentColor());
    EXPECT_EQ(img.pixelColor(150, 60).alpha(), 0);

    t.deco.cornerDeco = QStringLiteral("classicStamp");
    slot.setTheme(t);
    // render() paints over what is there, so without clearing, the old squares would remain and
    // the check would fail.
    img.fill(Qt::transparent);
    slot.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(img.pixelColor(5, 5).alpha(), 0);
}

TEST(ThemeLayers, PatternLayerLeavesTheBackgroundToOthers) {
    AppThemeDefinition t = AppThemeDefinition::classicFallback();
    t.deco.bgLayer = QStringLiteral("pixelStars");
    ThemePatternLayer layer(t);
    layer.resize(1000, 500);
    QImage img(1000, 500, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    layer.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(img.pixelColor(500, 250).alpha(), 0); // nothing but the stars
    EXPECT_GT(img.pixelColor(140, 70).alpha(), 0);  // first star's centre, covered twice
    // Row 65 crosses only the upright bar, which starts at 64, while the level bar covers 68 to
    // 72.
    EXPECT_GT(img.pixelColor(140, 70).alpha(), img.pixelColor(140, 65).alpha());
}

} // namespace
