// Renders every page of the sign-in kit's sheet, the three account sheets and the account panel
// to PNG files, light and dark, for looking at them. Runs only when QW_SCREENSHOT_DIR names a
// folder.
#include <QDir>
#include <QLineEdit>
#include <QPainter>

#include "AccountFixture.h"
#include "Features/Account/AccountPanel.h"
#include "Features/Account/AuthSheet.h"
#include "Features/Account/DeleteSheet.h"
#include "Features/Account/LockSheet.h"
#include "HQXAuthKit/AuthBottomPopup.h"
#include "HQXAuthKit/AuthLocalization.h"
#include "HQXThemeKit/ThemeContext.h"
#include "support/AuthSheetPicture.h"

namespace features::account {
namespace {

using Kind = hqxauthkit::HQXAuthFlowStep::Kind;

// Carries the theme's colours, corner radii and dark flag over to the look the kit's popup takes.
// The scale is not part of it; the caller sets that afterwards.
hqxauthkit::AuthAppearance appearanceOf(const hqxthemekit::AppThemeDefinition &theme) {
    const auto &c = theme.color;
    hqxauthkit::AuthAppearance a;
    a.background = c.bgColor();
    a.surface = c.surfaceColor();
    a.surfaceAlt = c.surfaceAltColor();
    a.text = c.textColor();
    a.textSecondary = c.textSecondaryColor();
    a.accent = c.accentColor();
    a.onAccent = c.onAccentColor();
    a.border = c.borderColor();
    a.danger = c.dangerColor();
    a.cardRadius = theme.radius.card;
    a.controlRadius = theme.radius.button;
    a.isDark = theme.isDark;
    return a;
}

// The host window's background in the theme's colour.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QColor color) : color_(color) {}

protected:
    // The whole area is painted by hand, so the picture's background does not hang on the palette
    // or style of the machine.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

struct Screenshots : accounttest::AccountFixture {};

TEST_F(Screenshots, SheetsLightAndDark) {
    // An unset variable and an empty one both skip the test, so an ordinary test run writes no
    // pictures.
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QW_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);
    // A fixed answer keeps the kit's texts out of English whatever the language of the system.
    hqxauthkit::AuthLocalization::setIsEnglishProvider([] { return false; });
    // The kit talks to the fixture's own server, so pages that load something on opening need no
    // network.
    store->configure(
        hqxauthkit::HQXAuthConfiguration("Quenwick", auth->base(), {}, {}, "2026-11-29", {},
                                         "Lưu tiến độ lên mây và học tiếp trên mọi máy.", "", false,
                                         true, true, [] { return false; }));
    // Starts the first picture without an error line left in the store.
    store->setErrorMessage(std::nullopt);

    for (const bool dark : {false, true}) {
        const auto theme = hqxthemekit::AppThemeDefinition::classicFallback().resolved(dark, {});
        const QString suffix = dark ? "-dark" : "-light";
        hqxthemekit::ThemeContext context;
        context.setTheme(theme);

        // The kit's sheet, one page at a time, over a host window.
        const std::pair<Kind, const char *> steps[] = {
            {Kind::methods, "methods"},
            {Kind::emailEntry, "email-entry"},
            {Kind::emailCode, "email-code"},
            {Kind::passwordSignIn, "password-sign-in"},
            {Kind::passwordRegister, "password-register"},
            {Kind::forgotPassword, "forgot-password"},
            {Kind::resetPassword, "reset-password"},
            {Kind::passkeySavePrompt, "passkey-save"},
        };
        // Eight pages at three sizes in two themes make 48 pictures, with names such as
        // auth-email-code-135-dark.png.
        for (const double scale : {1.0, 1.35, 1.5})
            for (const auto &[kind, name] : steps) {
                // Each picture gets a new host. It is declared before the popup, so the popup,
                // which points to it, is destroyed first.
                Backdrop host(theme.color.bgColor());
                host.resize(1200, 760); // the default window
                host.show();
                // The platform reports passkeys just for the page that offers to save one; the
                // other pages are drawn as on a machine without them.
                platform->passkeys = kind == Kind::passkeySavePrompt;
                // This step carries the session it would save a passkey for, so it has its own
                // factory; the others need no more than their kind.
                const auto first = kind == Kind::passkeySavePrompt
                                       ? hqxauthkit::HQXAuthFlowStep::passkeySavePrompt(
                                             {"tok", {"u1", "lan@vi.du"}})
                                       : hqxauthkit::HQXAuthFlowStep::of(kind);
                hqxauthkit::AuthAppearance look = appearanceOf(theme);
                look.scale = scale;
                hqxauthkit::AuthBottomPopup popup(&host, *store, first, std::nullopt, look, clock(),
                                                  timers.scheduler());
                popup.show();
                // Some pages have no e-mail field, so the part may be null. The code field below
                // is fetched unchecked because its page is known to have one.
                if (auto *email = popup.content()->part<QLineEdit>("emailField"))
                    email->setText("lan@vi.du");
                if (kind == Kind::emailCode) {
                    // The messages go through the store the popup is already showing, so they must
                    // be set after the popup exists and before the picture is taken.
                    store->setInfoMessage(QString("Đã gửi mã. Kiểm tra hộp thư đến hoặc thư rác."));
                    popup.content()->part<QLineEdit>("codeField")->setText("1234");
                }
                if (kind == Kind::passwordSignIn)
                    store->setErrorMessage(QString("Email hoặc mật khẩu không đúng."));
                const QImage shot = testsupport::authSheetPicture(host, popup);
                EXPECT_TRUE(shot.save(QDir(out).filePath(
                    QString("auth-%1-%2%3.png").arg(name).arg(int(scale * 100)).arg(suffix))));
                // The store outlives the popup; without this the messages would turn up in the
                // pictures that follow.
                store->setErrorMessage(std::nullopt);
                store->setInfoMessage(std::nullopt);
            }

        // The application's account sheets.
        app->signIn({"tok", {"u1", "lan@vi.du"}});
        const std::pair<AuthPage, const char *> pages[] = {
            {AuthPage::signIn, "sign-in"}, {AuthPage::register_, "register"},
            {AuthPage::forgot, "forgot"},  {AuthPage::code, "code"},
            {AuthPage::change, "change"},
        };
        for (const auto &[page, name] : pages) {
            // The parent must be declared before the sheet. Locals are destroyed in reverse order,
            // so the sheet leaves its parent first; the other way round the parent would delete a
            // child that lives on the stack.
            QWidget parent;
            // Attached before the sheet is made, so the sheet finds the theme through its parent
            // when it is built.
            context.attach(&parent);
            AuthSheet sheet(*app, *store, page, clock(), timers.scheduler(), &parent);
            sheet.show();
            // Lets the posted layout and paint work run, as the picture is taken right afterwards.
            QCoreApplication::processEvents();
            EXPECT_TRUE(sheet.grab().save(
                QDir(out).filePath(QString("account-%1%2.png").arg(name, suffix))));
        }
        {
            QWidget parent;
            context.attach(&parent);
            DeleteSheet sheet(*app, *store, &parent);
            sheet.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(sheet.grab().save(QDir(out).filePath("account-delete" + suffix + ".png")));
        }
        {
            QWidget parent;
            context.attach(&parent);
            LockSheet sheet(*app, "Gia đình và bạn bè: những cụm từ đầu tiên", timers.scheduler(),
                            &parent);
            sheet.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(sheet.grab().save(QDir(out).filePath("account-lock" + suffix + ".png")));
        }
    }
}

// The account panel while the learner's state is read and once it is in, light and dark, at
// 100 % and 150 %.
TEST_F(Screenshots, AccountPanelBeforeAndAfterTheStateIsIn) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QW_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);
    app->update([](apptypes::SaveData &s) { s.progress.nickname = "Na 5700"; });
    // The nickname has to be on disk, because the coordinators made below read it from the data
    // folder.
    ASSERT_TRUE(app->flush());
    // Lets go of the folder and the defaults before another coordinator opens them.
    app.reset();
    app::AppCoordinator::Options o;
    o.dir = dir.filePath("data");
    o.defaults = defaults.get();
    // With these two options the saved state is held back until takeLoaded is called, so the
    // loading look lasts as long as the pictures need.
    o.loadLater = true;
    o.holdLoaded = true;
    for (const bool loaded : {false, true}) {
        app = app::AppCoordinator::create(o);
        // The first round never takes the state and shows the panel while loading; the second
        // takes it and waits until it is in.
        if (loaded) {
            app->takeLoaded();
            app->waitUntilLoaded();
        }
        for (const bool dark : {false, true})
            for (const double scale : {1.0, 1.5}) {
                const auto theme =
                    hqxthemekit::AppThemeDefinition::classicFallback().resolved(dark, {});
                hqxthemekit::ThemeContext context;
                context.setTheme(theme);
                context.setUiScale(scale);
                Backdrop host(theme.color.bgColor());
                context.attach(&host);
                // The host owns the panel and ends with each turn of the loop, so no panel is left
                // when the coordinator is released below.
                auto *panel = new ::account::AccountPanel(app, &host);
                // At 1.5 the host is 1080 by 930, and the margin of 20 on each side leaves the
                // panel 1040 by 890. The margin itself does not grow.
                host.resize(int(720 * scale), int(620 * scale));
                panel->setGeometry(QRect(QPoint(20, 20), host.size() - QSize(40, 40)));
                host.show();
                // Gives the panel some time in the event loop to finish its layout before it is
                // drawn.
                testsupport::settle(50);
                // Two states, two themes and two sizes make eight files, such as
                // account-panel-loading-light-150.png.
                EXPECT_TRUE(host.grab().save(QDir(out).filePath(
                    QString("account-panel-%1-%2-%3.png")
                        .arg(loaded ? "loaded" : "loading", dark ? "dark" : "light")
                        .arg(int(scale * 100)))));
            }
        // Released before the next round creates its coordinator on the same folder.
        app.reset();
    }
}

} // namespace
} // namespace features::account
