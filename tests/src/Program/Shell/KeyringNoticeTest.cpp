// The notice above the main window's pages while the keyring keeps a call waiting: it comes only
// once a call has waited long enough to be on the desktop's dialog, says what the keyring was
// asked for, and leaves when the answer comes or the learner closes it.
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QToolButton>

#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "Platform/SecretServiceWaits.h"
#include "Program/Shell/KeyringNotice.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "ShellFixture.h"
#include "support/EventLoop.h"

namespace {

using platform::SecretServiceWaits;

struct KeyringNoticeTest : shelltest::ShellFixture {};

TEST_F(KeyringNoticeTest, SaysWhatTheKeyringIsAskedForWhileItsDialogWaits) {
    app->setScreen(app::Screen::main());
    context.systemBodySize = [] { return 13.0; }; // the desktop's text at its usual size
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.resize(1100, 720);
    window.show();
    auto *notice = window.findChild<shell::KeyringNotice *>();
    ASSERT_NE(notice, nullptr);
    testsupport::settle(20);
    EXPECT_FALSE(notice->isVisible());

    SecretServiceWaits &waits = SecretServiceWaits::shared();
    QElapsedTimer clock;
    clock.start();
    const quint64 session = waits.begin(QStringLiteral("org.quenwick.Grove.session"));
    // An answer in the keyring's usual time shows nothing.
    const quint64 quick = waits.begin(QStringLiteral("org.quenwick.Grove.packs"));
    waits.end(quick);
    ASSERT_TRUE(testsupport::waitUntil([&] { return notice->isVisible(); }));
    EXPECT_GE(clock.elapsed(), SecretServiceWaits::kDialogAfterMs);
    const QString sessionText = notice->label()->text();
    EXPECT_TRUE(sessionText.contains(QString::fromUtf8("phiên đăng nhập")));
    EXPECT_FALSE(sessionText.contains(QString::fromUtf8("bài đã tải về")));
    EXPECT_TRUE(sessionText.contains(QString::fromUtf8("vẫn học bình thường")));
    EXPECT_FALSE(notice->label()->accessibleName().isEmpty());
    EXPECT_FALSE(notice->dismissButton()->accessibleName().isEmpty());

    // The pack key waits too: one notice names both.
    const quint64 packs = waits.begin(QStringLiteral("org.quenwick.Grove.packs"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return notice->label()->text().contains(QString::fromUtf8("bài đã tải về")); }));
    EXPECT_TRUE(notice->label()->text().contains(QString::fromUtf8("phiên đăng nhập")));

    // In the theme's colours, light and dark, at 100 % and 150 %.
    for (const int scale : {100, 150}) {
        app->update([scale](apptypes::SaveData &s) { s.prefs.scale = scale; });
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(dark ? "dark" : "light");
            theme->setAppearanceMode(dark ? hqxthemekit::ThemeAppearanceMode::dark
                                          : hqxthemekit::ThemeAppearanceMode::light);
            testsupport::settle(20);
            EXPECT_DOUBLE_EQ(window.sceneHost()->context()->uiScale(), scale / 100.0);
            const auto &colors = window.sceneHost()->context()->theme().color;
            EXPECT_EQ(notice->label()->palette().color(QPalette::WindowText), colors.textColor());
            const QColor wash = notice->palette().color(QPalette::Window);
            EXPECT_NE(wash, colors.surfaceColor());
            EXPECT_NE(wash, colors.textColor());
            // The whole text shows: the row grows as tall as the wrapped label needs.
            QLabel *label = notice->label();
            EXPECT_TRUE(testsupport::waitUntil(
                [&] { return label->height() >= label->heightForWidth(label->width()); }, 2000));
            if (qEnvironmentVariableIsSet("QW_SCREENSHOT_DIR"))
                window.grab().save(QDir(qEnvironmentVariable("QW_SCREENSHOT_DIR"))
                                       .filePath(QStringLiteral("keyring-notice-%1-%2.png")
                                                     .arg(scale)
                                                     .arg(dark ? "dark" : "light")));
        }
    }

    // Closed by the learner: it stays closed while these calls wait; a new one shows it again.
    notice->dismissButton()->click();
    EXPECT_FALSE(notice->isVisible());
    waits.end(packs);
    EXPECT_FALSE(notice->isVisible());
    const quint64 later = waits.begin(QStringLiteral("org.quenwick.Grove.packs"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return notice->isVisible(); }));
    // The answers come: it leaves.
    waits.end(later);
    waits.end(session);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_TRUE(waits.waiting().isEmpty());
}

} // namespace
