// The settings window as the learner first opens it, light and dark: every label reads in the
// theme's colours from the first paint, and a screen reader finds every control named.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "Features/Settings/SettingsView.h"
#include "Features/Settings/SettingsWindow.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemeStyle.h"
#include "SettingsFixture.h"
#include "support/AccessibilityWalk.h"

namespace {

double luminance(const QColor &c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct SettingsWindowLook : settingstest::SettingsFixture,
                            ::testing::WithParamInterface<hqxthemekit::ThemeAppearanceMode> {};

TEST_P(SettingsWindowLook, EveryTabReadsInTheThemeAndNamesItsControls) {
    QTemporaryDir wallpapers;
    hqxthemekit::ThemeEngine engine(std::nullopt,
                                    hqxthemekit::ThemeEngineConfig{"W", "quenwick", {}},
                                    defaults.get(), wallpapers.path());
    engine.setAppearanceMode(GetParam());
    settings::SettingsContext c;
    c.app = app;
    c.theme = &engine;
    c.defaults = defaults.get();
    const bool dark = GetParam() == hqxthemekit::ThemeAppearanceMode::dark;
    const QColor background =
        engine.resolvedTheme(std::nullopt, hqxthemekit::ThemeColorScheme::light).color.bgColor();
    EXPECT_EQ(luminance(background) < 0.2, dark);

    settings::SettingsWindow *window = settings::SettingsWindow::open(c);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QString shots = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    QTabWidget *tabs = window->view()->tabs();
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        int seen = 0;
        for (QLabel *label : tabs->currentWidget()->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            ++seen;
            const QColor ink = label->palette().color(label->foregroundRole());
            EXPECT_GE(contrast(ink, background), 3.0)
                << label->text().toStdString() << ": " << ink.name().toStdString();
        }
        EXPECT_GT(seen, 0);
        const QStringList unnamed = testsupport::unnamedControls(window);
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join("\n").toStdString();
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            window->grab().save(QDir(shots).filePath(
                QStringLiteral("settings-window-%1-%2.png").arg(i).arg(dark ? "dark" : "light")));
        }
    }
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The buttons that destroy data are marked so; their neighbours are not.
using SettingsButtons = settingstest::SettingsFixture;

TEST_F(SettingsButtons, TheWipeButtonIsDestructive) {
    settings::SettingsContext c;
    c.app = app;
    c.defaults = defaults.get();
    settings::SettingsView view(c);
    int destructive = 0, plain = 0;
    for (QPushButton *b : view.findChildren<QPushButton *>()) {
        if (b->text() == QString::fromUtf8("Xoá tiến độ trên máy này…"))
            destructive += hqxthemekit::ThemeStyle::isDestructive(b);
        else
            plain += !hqxthemekit::ThemeStyle::isDestructive(b);
    }
    EXPECT_EQ(destructive, 1);
    EXPECT_GT(plain, 0);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, SettingsWindowLook,
                         ::testing::Values(hqxthemekit::ThemeAppearanceMode::light,
                                           hqxthemekit::ThemeAppearanceMode::dark),
                         [](const auto &info) {
                             return info.param == hqxthemekit::ThemeAppearanceMode::dark ? "dark"
                                                                                         : "light";
                         });

} // namespace
