/*
 * Checks how the light or dark scheme is worked out from three sources: the portal's number, a
 * palette, and a value kept in QSettings. The first two are tested as plain conversions. The last
 * test builds SystemColorScheme objects and reads them at once, to see what they report before an
 * answer.
 */
#include "HQXThemeKit/SystemColorScheme.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hqxthemekit;

namespace {

TEST(SystemColorScheme, PortalValues) {
    EXPECT_EQ(colorSchemeFromPortal(1), ThemeColorScheme::dark);
    EXPECT_EQ(colorSchemeFromPortal(2), ThemeColorScheme::light);
    // Zero and unknown numbers both give an empty optional, so a caller can tell "no opinion" from
    // light.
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

// Before the portal is asked: the scheme kept from the last run, else the palette's.
TEST(SystemColorScheme, BeforeThePortalAnswersTheKeptSchemeElseThePalette) {
    QTemporaryDir dir;
    QSettings memory(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    // Computed, not written out, because the application's palette depends on the machine running
    // the test.
    const ThemeColorScheme palette = colorSchemeFromPalette(QGuiApplication::palette());
    const struct {
        QVariant kept;
        ThemeColorScheme expected;
    } cases[] = {
        {QStringLiteral("dark"), ThemeColorScheme::dark},
        {QStringLiteral("light"), ThemeColorScheme::light},
        {QStringLiteral("sepia"), palette}, // not a scheme: ignored
        {QVariant(), palette},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kept.toString().toStdString());
        // The rows share one store, so a row without a value must remove what the row before it
        // wrote.
        if (c.kept.isValid())
            memory.setValue(QStringLiteral("scheme"), c.kept);
        else
            memory.remove(QStringLiteral("scheme"));
        SystemColorScheme scheme(&memory, QStringLiteral("scheme"));
        EXPECT_FALSE(scheme.answered());
        EXPECT_FALSE(scheme.portalScheme().has_value());
        EXPECT_EQ(scheme.scheme(), c.expected);
    }
    // Without a store there is nothing to keep, and the palette decides alone.
    SystemColorScheme plain;
    EXPECT_EQ(plain.scheme(), palette);
}

} // namespace
