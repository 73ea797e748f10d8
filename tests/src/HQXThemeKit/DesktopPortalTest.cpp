// SystemColorScheme and SystemReduceMotion against a desktop portal of our own on the test
// session bus.
#include "HQXThemeKit/SystemColorScheme.h"
#include "HQXThemeKit/SystemReduceMotion.h"

#include "support/FakePortal.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace hqxthemekit;
using testsupport::PortalOnBus;

TEST(DesktopPortal, ReadsAndFollowsTheColorScheme) {
    if (PortalOnBus::unusable())
        GTEST_SKIP() << "no session bus, or a real desktop portal runs on it";
    PortalOnBus fake;
    ASSERT_TRUE(fake.registered);

    SystemColorScheme scheme;
    EXPECT_EQ(scheme.portalScheme(), ThemeColorScheme::dark);
    EXPECT_EQ(scheme.scheme(), ThemeColorScheme::dark);

    int changes = 0;
    QObject::connect(&scheme, &SystemColorScheme::schemeChanged, [&] { ++changes; });
    auto announce = [&](uint value) {
        fake.portal->colorScheme = value;
        fake.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                      QVariant::fromValue(value));
    };
    announce(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 1; }, 5000));
    EXPECT_EQ(scheme.scheme(), ThemeColorScheme::light);
    // No preference: the palette decides again.
    announce(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scheme.portalScheme().has_value(); }, 5000));
}

TEST(DesktopPortal, ReadsAndFollowsReduceMotion) {
    if (PortalOnBus::unusable())
        GTEST_SKIP() << "no session bus, or a real desktop portal runs on it";
    PortalOnBus fake;
    ASSERT_TRUE(fake.registered);

    // Animations off on the desktop: reduce motion is on.
    SystemReduceMotion motion;
    EXPECT_TRUE(motion.isOn());
    int changes = 0;
    QObject::connect(&motion, &SystemReduceMotion::changed, [&] { ++changes; });
    fake.announce(QStringLiteral("org.gnome.desktop.interface"),
                  QStringLiteral("enable-animations"), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 1; }, 5000));
    EXPECT_FALSE(motion.isOn());
    // Another key of the group changes nothing.
    fake.announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("font-name"),
                  QStringLiteral("Sans 11"));
    fake.announce(QStringLiteral("org.gnome.desktop.interface"),
                  QStringLiteral("enable-animations"), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 2; }, 5000));
    EXPECT_TRUE(motion.isOn());
}

TEST(ReduceMotion, FollowsTheDesktopsAnimations) {
    EXPECT_FALSE(reduceMotionFromAnimations(std::nullopt)); // nothing said: motion stays
    EXPECT_FALSE(reduceMotionFromAnimations(true));
    EXPECT_TRUE(reduceMotionFromAnimations(false));
}
