// The settings window as the learner first opens it, light and dark: every label reads in the
// theme's colours from the first paint, and a screen reader finds every control named.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "Features/Settings/SettingsView.h"
#include "Features/Settings/SettingsWindow.h"
#include "HQXFeedbackKit/FeedbackWidgets.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeContrastChecker.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemeStudioParts.h"
#include "HQXThemeKit/ThemeStyle.h"
#include "SettingsFixture.h"
#include "support/AccessibilityWalk.h"

namespace {

// The colours go in as #rrggbb names, so alpha plays no part in the ratio.
double contrast(const QColor &a, const QColor &b) {
    return hqxthemekit::ThemeContrastChecker::contrastRatio(a.name(), b.name());
}

// The parameter is the appearance mode; the instantiation at the end of the file runs the test
// once in light and once in dark.
struct SettingsWindowLook : settingstest::SettingsFixture,
                            ::testing::WithParamInterface<hqxthemekit::ThemeAppearanceMode> {};

TEST_P(SettingsWindowLook, EveryTabReadsInTheThemeAndNamesItsControls) {
    // Declared before the engine so that the folder outlives it: locals are destroyed in reverse
    // order.
    QTemporaryDir wallpapers;
    hqxthemekit::ThemeEngine engine(std::nullopt,
                                    hqxthemekit::ThemeEngineConfig{"W", "quenwick", {}},
                                    defaults.get(), wallpapers.path());
    // The mode is set before the window opens, so the first paint already has to be in the right
    // theme.
    engine.setAppearanceMode(GetParam());
    settings::SettingsContext c;
    c.app = app;
    c.theme = &engine;
    c.defaults = defaults.get();
    const bool dark = GetParam() == hqxthemekit::ThemeAppearanceMode::dark;
    // The scheme passed is light in both runs, so the dark run gets a dark background only if the
    // chosen mode wins over it. The luminance check proves that before any contrast is measured
    // against this colour.
    const QColor background =
        engine.resolvedTheme(std::nullopt, hqxthemekit::ThemeColorScheme::light).color.bgColor();
    EXPECT_EQ(hqxthemekit::ThemeContrastChecker::relativeLuminance(background.name()) < 0.2, dark);

    settings::SettingsWindow *window = settings::SettingsWindow::open(c);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QString shots = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    QTabWidget *tabs = window->view()->tabs();
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        // The page is built when its tab is first shown, so the switch and the event pass must
        // come before any search for its children.
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        int seen = 0;
        // Labels, and the texts the feedback hub and the theme studio paint themselves; the
        // studio's previews of other themes lie under contexts of their own and are left out.
        const auto expectReadable = [&](QWidget *text, const QString &shown, const QColor &ink) {
            // Hidden and empty texts are not counted, so the count below stands for texts that
            // were really measured.
            if (!text->isVisible() || shown.isEmpty())
                return;
            ++seen;
            // Each ink is measured against the one theme background taken above, not against
            // whatever lies directly behind the text.
            EXPECT_GE(contrast(ink, background), 3.0)
                << shown.toStdString() << ": " << ink.name().toStdString();
        };
        QWidget *page = tabs->currentWidget();
        // The ink is looked up by the label's own foreground role, so a label set to another role
        // is judged by the colour of that role.
        for (QLabel *label : page->findChildren<QLabel *>())
            expectReadable(label, label->text(), label->palette().color(label->foregroundRole()));
        for (auto *text : page->findChildren<hqxfeedbackkit::FeedbackText *>())
            expectReadable(text, text->text(), text->color());
        const hqxthemekit::ThemeContext *windowContext =
            hqxthemekit::ThemeContext::of(window->view());
        for (auto *text : page->findChildren<hqxthemekit::StudioText *>())
            if (hqxthemekit::ThemeContext::of(text) == windowContext)
                expectReadable(text, text->shownText(), text->currentColor());
        // Without this a page with no visible text would pass, since the loops above would check
        // nothing.
        EXPECT_GT(seen, 0);
        // The search covers the whole window, not just the page, and is repeated on each tab
        // because the visible controls change with it.
        const QStringList unnamed = testsupport::unnamedControls(window);
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join("\n").toStdString();
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            // The file name holds the tab index and the mode, as in settings-window-0-dark.png, so
            // the two runs do not overwrite each other.
            window->grab().save(QDir(shots).filePath(
                QStringLiteral("settings-window-%1-%2.png").arg(i).arg(dark ? "dark" : "light")));
        }
    }
    window->close();
    // A plain event pass may leave deferred deletions waiting. They are carried out here, while
    // the engine on this stack, which the window was given by pointer, still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The buttons that destroy data are marked so; their neighbours are not. The tabs build their
// pages when first shown, so each is built here.
using SettingsButtons = settingstest::SettingsFixture;

TEST_F(SettingsButtons, TheWipeButtonsAreDestructive) {
    app::AppCoordinator::Options o;
    o.dir = dataDir();
    o.defaults = defaults.get();
    o.account = app::AccountSession{"tok-1", {"u1", "lan@example.com"}};
    settings::SettingsContext c;
    c.app = app::AppCoordinator::create(o);
    c.defaults = defaults.get();
    settings::SettingsView view(c);
    for (int i = 0; i < view.tabs()->count(); ++i)
        ASSERT_NE(view.page(i), nullptr);
    const QStringList wipes{QString::fromUtf8("Xoá tiến độ trên máy này…"),
                            QString::fromUtf8("Xoá tài khoản…")};
    QStringList destructive;
    int plain = 0;
    for (QPushButton *b : view.findChildren<QPushButton *>()) {
        // A wipe button that lost its mark goes into neither figure: it is missing from the list,
        // and it is not counted as plain.
        if (hqxthemekit::ThemeStyle::isDestructive(b))
            destructive.append(b->text());
        else
            plain += !wipes.contains(b->text());
    }
    // The buttons come in object tree order, so both lists are sorted. The comparison is exact: an
    // extra or repeated destructive button fails it as well as a missing one.
    destructive.sort();
    QStringList expected = wipes;
    expected.sort();
    EXPECT_EQ(destructive, expected);
    // Some ordinary button must be unmarked, or a check that answered true for everything could go
    // unnoticed.
    EXPECT_GT(plain, 0);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, SettingsWindowLook,
                         ::testing::Values(hqxthemekit::ThemeAppearanceMode::light,
                                           hqxthemekit::ThemeAppearanceMode::dark),
                         [](const auto &info) {
                             // This becomes the last part of the test's name, where GoogleTest
                             // accepts only letters, digits and underscores.
                             return info.param == hqxthemekit::ThemeAppearanceMode::dark ? "dark"
                                                                                         : "light";
                         });

} // namespace
