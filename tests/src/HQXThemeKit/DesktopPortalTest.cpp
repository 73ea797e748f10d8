// SystemColorScheme and SystemReduceMotion against a desktop portal of our own on the test
// session bus.
#include "HQXThemeKit/SystemColorScheme.h"
#include "HQXThemeKit/SystemReduceMotion.h"

#include "support/FakePortal.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hqxthemekit;
using testsupport::PortalOnBus;

TEST(DesktopPortal, ReadsAndFollowsTheColorScheme) {
    if (PortalOnBus::unusable())
        GTEST_SKIP() << "no session bus, or a real desktop portal runs on it";
    // The fake has to be on the bus before anything calls follow(), or the first read would find
    // no portal to answer it.
    PortalOnBus fake;
    ASSERT_TRUE(fake.registered);

    // Asked without waiting: the answer comes later.
    SystemColorScheme scheme;
    scheme.follow();
    // qWaitFor() keeps the event loop running while it waits, which the reply needs in order to be
    // delivered; a plain sleep would never see it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.answered(); }, 5000));
    EXPECT_EQ(scheme.portalScheme(), ThemeColorScheme::dark);
    EXPECT_EQ(scheme.scheme(), ThemeColorScheme::dark);

    int changes = 0;
    // Connected only after the first answer, so the count covers the announcements alone.
    QObject::connect(&scheme, &SystemColorScheme::schemeChanged, [&] { ++changes; });
    // Sets the stored value as well as sending the signal, so a fresh read and the announcement
    // tell the same.
    auto announce = [&](uint value) {
        fake.portal->colorScheme = value;
        fake.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                      QVariant::fromValue(value));
    };
    // The value 2 stands for light, and the scheme was dark, so exactly one change is due.
    announce(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 1; }, 5000));
    EXPECT_EQ(scheme.scheme(), ThemeColorScheme::light);
    // No preference: the palette decides again.
    announce(0);
    // Waits for the portal's value to go rather than for a change: the scheme was light, so with a
    // light palette there is nothing to signal.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scheme.portalScheme().has_value(); }, 5000));
}

TEST(DesktopPortal, ReadsAndFollowsReduceMotion) {
    if (PortalOnBus::unusable())
        GTEST_SKIP() << "no session bus, or a real desktop portal runs on it";
    PortalOnBus fake;
    ASSERT_TRUE(fake.registered);

    // Animations off on the desktop: reduce motion is on once the portal has answered.
    SystemReduceMotion motion;
    EXPECT_FALSE(motion.isOn()); // not asked yet
    motion.follow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return motion.isOn(); }, 5000));
    int changes = 0;
    QObject::connect(&motion, &SystemReduceMotion::changed, [&] { ++changes; });
    // The setting is the inverse of ours: animations going on turns reduce motion off.
    fake.announce(QStringLiteral("org.gnome.desktop.interface"),
                  QStringLiteral("enable-animations"), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 1; }, 5000));
    EXPECT_FALSE(motion.isOn());
    // Another key of the group changes nothing.
    fake.announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("font-name"),
                  QStringLiteral("Sans 11"));
    // Also settles the font announcement before it, as signals from one sender arrive in order.
    // Had the font counted as a change, the count would reach 2 too early or pass it, and the
    // checks below would fail.
    fake.announce(QStringLiteral("org.gnome.desktop.interface"),
                  QStringLiteral("enable-animations"), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 2; }, 5000));
    EXPECT_TRUE(motion.isOn());
}

// The program's start: the scheme the desktop stated on the last run stands until the portal,
// asked only on follow(), answers; the answer is kept for the next run.
TEST(DesktopPortal, TheRememberedSchemeStandsUntilThePortalAnswers) {
    if (PortalOnBus::unusable())
        GTEST_SKIP() << "no session bus, or a real desktop portal runs on it";
    PortalOnBus fake;
    ASSERT_TRUE(fake.registered);
    // Declared before the settings, so the directory outlives them and their last write still has
    // a place to go.
    QTemporaryDir dir;
    QSettings memory(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    const QString key = QStringLiteral("scheme");

    struct Case {
        const char *name;
        QVariant remembered; // none: nothing kept
        uint portal;
        ThemeColorScheme before;
        std::optional<ThemeColorScheme> after; // none: the palette's
        int changes;
    };
    // The palette depends on where the test runs, so its scheme is read rather than assumed. The
    // remembered scheme is then the opposite one, which makes clear which of the two is in force.
    const ThemeColorScheme palette = colorSchemeFromPalette(QGuiApplication::palette());
    const ThemeColorScheme other =
        palette == ThemeColorScheme::dark ? ThemeColorScheme::light : ThemeColorScheme::dark;
    const auto text = [](ThemeColorScheme s) {
        return QVariant(s == ThemeColorScheme::dark ? QStringLiteral("dark")
                                                    : QStringLiteral("light"));
    };
    // In the portal's values 1 is dark and 2 is light; 0 states no preference.
    const uint otherValue = other == ThemeColorScheme::dark ? 1 : 2;
    const uint paletteValue = palette == ThemeColorScheme::dark ? 1 : 2;
    // With a light palette the second row reads: dark is remembered and stands at first, the
    // portal then says 2, the scheme turns light with one change, and "light" is kept. In the
    // first row the answer equals the memory, so no change may be signalled.
    const Case cases[] = {
        {"kept and stated again", text(other), otherValue, other, other, 0},
        {"kept, the desktop changed meanwhile", text(other), paletteValue, other, palette, 1},
        {"nothing kept", QVariant(), otherValue, palette, other, 1},
        {"kept, the desktop states no preference now", text(other), 0, other, std::nullopt, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round leaves its own answer in the settings, so the key is set or removed anew
        // before the next object reads it.
        if (c.remembered.isValid())
            memory.setValue(key, c.remembered);
        else
            memory.remove(key);
        fake.portal->colorScheme = c.portal;
        SystemColorScheme scheme(&memory, key);
        int changes = 0;
        QObject::connect(&scheme, &SystemColorScheme::schemeChanged, [&] { ++changes; });
        // Gives a request sent too early the chance to be answered, so that the next check would
        // catch it.
        QCoreApplication::processEvents();
        EXPECT_FALSE(scheme.answered()); // not asked before follow()
        EXPECT_EQ(scheme.scheme(), c.before);
        scheme.follow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.answered(); }, 5000));
        EXPECT_EQ(scheme.portalScheme(), c.after);
        // Without a stated preference the palette decides, not the scheme remembered from the last
        // run.
        EXPECT_EQ(scheme.scheme(), c.after.value_or(palette));
        EXPECT_EQ(changes, c.changes);
        // A stated scheme is written back for the next run; no preference removes the key, or an
        // outdated scheme would stand at the next start.
        if (c.after)
            EXPECT_EQ(memory.value(key), text(*c.after));
        else
            EXPECT_FALSE(memory.contains(key));
    }
}

TEST(ReduceMotion, FollowsTheDesktopsAnimations) {
    EXPECT_FALSE(reduceMotionFromAnimations(std::nullopt)); // nothing said: motion stays
    EXPECT_FALSE(reduceMotionFromAnimations(true));
    EXPECT_TRUE(reduceMotionFromAnimations(false));
}
