/*
 * Renders each catalog theme in light and dark and checks the page's size and the surface colour
 * at the probe point. It has its own main because rendering needs a QApplication.
 */
#include "Gallery.h"

#include "HQXThemeKit/ThemeCatalog.h"
#include "HQXThemeKit/ThemeGeometry.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace hqxthemekit;

namespace {

TEST(Gallery, RendersEveryThemeLightAndDark) {
    for (const auto &theme : AppThemeDefinition::loadCatalog(std::nullopt, {})) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(theme.id.toStdString() + (dark ? " dark" : " light"));
            const auto page = gallery::renderGallery(theme, dark);
            const QImage &image = page.image;
            // Ends the test here, as pixels cannot be read from a null image.
            ASSERT_FALSE(image.isNull());
            // Lower bounds, because the layout's minimum size may push the page beyond the
            // requested one.
            EXPECT_GE(image.width(), 1280);
            EXPECT_GE(image.height(), 980);
            // A plain card shows the palette's surface colour inside its padding.
            const QColor surface = theme.resolved(dark, std::nullopt).color.surfaceColor();
            const QColor probe = image.pixelColor(page.plainCardProbe);
            EXPECT_NEAR(probe.red(), surface.red(), 2);
            EXPECT_NEAR(probe.green(), surface.green(), 2);
            EXPECT_NEAR(probe.blue(), surface.blue(), 2);
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    // Must be set before QApplication is constructed, which is when the platform plugin is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
