// Renders every settings tab and the account panel (guest and signed in), light and dark, to
// PNG files to look at. Runs only when QW_SCREENSHOT_DIR names a folder.
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "Features/Account/AccountPanel.h"
#include "Features/Settings/SettingsView.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeDefinition.h"
#include "HQXThemeKit/ThemeStyle.h"
#include "SettingsFixture.h"

namespace {

using Screenshots = settingstest::SettingsFixture;

// Puts each widget in a themed window of its own and saves the picture as a PNG file. The helper's
// frame takes ownership of the widget it is given and destroys it on return, so callers pass a
// newly created one and do not keep it. The test draws nine settings tabs in two looks at two
// scales, 36 pictures, then the account panel as a guest. Last it puts a signed-in coordinator in
// the fixture and draws the panel again in both looks.
void render(QWidget *content, const hqxthemekit::AppThemeDefinition &theme, const QString &file,
            double scale = 1) {
    auto frame = std::make_unique<QWidget>();
    auto *context = new hqxthemekit::ThemeContext(frame.get());
    context->setTheme(theme);
    context->setUiScale(scale);
    context->attach(frame.get());
    hqxthemekit::ThemeStyle::apply(theme); // as every window's scene host does
    frame->setPalette(hqxthemekit::themePalette(theme, frame->palette()));
    auto *box = new QVBoxLayout(frame.get());
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(content);
    frame->resize(740, 560);
    frame->show();
    // A failure here leaves this helper only; the caller's loop goes on to the next picture.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    // As the settings window does, wider where the tabs need it.
    if (auto *view = qobject_cast<settings::SettingsView *>(content))
        frame->resize(std::max(740, view->tabsWidth()), 560);
    // Lets the event loop run after the last resize, so that layout and painting catch up before
    // the grab.
    QTest::qWait(20);
    frame->grab().save(file);
}

TEST_F(Screenshots, EveryTabAndTheAccountPanel) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QW_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);
    // The display tab hides its self-rating summary while this is off, and the picture should
    // include it.
    app->update([](apptypes::SaveData &s) { s.prefs.selfRate = true; });
    settings::SettingsContext c;
    c.app = app;
    c.defaults = defaults.get();

    const auto themes = hqxthemekit::AppThemeDefinition::loadCatalog(std::nullopt, {});
    // The iterator points into the list above and is used again for the signed-in pictures, so the
    // list must stay unchanged until the end.
    const auto classic =
        std::find_if(themes.begin(), themes.end(), [](const auto &t) { return t.id == "classic"; });
    ASSERT_NE(classic, themes.end());
    for (const bool dark : {false, true}) {
        const auto theme = classic->resolved(dark, std::nullopt);
        const QString look = dark ? "dark" : "light";
        for (const double scale : {1.0, 1.5})
            for (int i = 0; i < 9; ++i) {
                auto *view = new settings::SettingsView(c);
                view->tabs()->setCurrentIndex(i);
                // The second tab in the dark look at 1.5 is saved as settings-1-dark-150.png; at
                // scale 1 the last part is empty.
                render(view, theme,
                       QDir(out).filePath(QStringLiteral("settings-%1-%2%3.png")
                                              .arg(i)
                                              .arg(look, scale > 1 ? "-150" : "")),
                       scale);
            }
        render(new account::AccountPanel(app), theme,
               QDir(out).filePath(QStringLiteral("account-guest-%1.png").arg(look)));
    }

    // Signed in.
    app.reset();
    // The session is handed over in the options, so the test needs no sign-in step. Folder and
    // defaults are the same as before.
    app::AppCoordinator::Options o;
    o.dir = dataDir();
    o.defaults = defaults.get();
    o.account = app::AccountSession{"t", {"u1", "lan@example.com"}};
    app = app::AppCoordinator::create(o);
    app->setAccountNote("Đã đổi mật khẩu.");
    for (const bool dark : {false, true})
        render(new account::AccountPanel(app), classic->resolved(dark, std::nullopt),
               QDir(out).filePath(
                   QStringLiteral("account-signed-in-%1.png").arg(dark ? "dark" : "light")));
}

} // namespace
