#include "HQXThemeKit/SystemColorScheme.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace hqxthemekit;

namespace {

TEST(SystemColorScheme, PortalValues) {
    EXPECT_EQ(colorSchemeFromPortal(1), ThemeColorScheme::dark);
    EXPECT_EQ(colorSchemeFromPortal(2), ThemeColorScheme::light);
    EXPECT_EQ(colorSchemeFromPortal(0), std::nullopt); // no preference
    EXPECT_EQ(colorSchemeFromPortal(7), std::nullopt);
}

TEST(SystemColorScheme, PaletteLightness) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor("#202124"));
    dark.setColor(QPalette::WindowText, QColor("#E8EAED"));
    EXPECT_EQ(colorSchemeFromPalette(dark), ThemeColorScheme::dark);
    QPalette light;
    light.setColor(QPalette::Window, QColor("#EFEFEF"));
    light.setColor(QPalette::WindowText, QColor("#000000"));
    EXPECT_EQ(colorSchemeFromPalette(light), ThemeColorScheme::light);
}

TEST(SystemColorScheme, WithoutAPortalFollowsThePalette) {
    // The test session bus runs no desktop portal.
    SystemColorScheme scheme;
    EXPECT_FALSE(scheme.portalScheme().has_value());
    EXPECT_EQ(scheme.scheme(), colorSchemeFromPalette(QGuiApplication::palette()));
}

} // namespace
