// The notices about saving above the main window's pages: shown while their state lasts, in the
// theme's colours in the light and the dark appearance, each control named.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QToolButton>

#include <sqlite3.h>

#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/SaveNotice.h"
#include "ShellFixture.h"
#include "support/EventLoop.h"

namespace {

// Adds what these tests need beyond the fixture: a coordinator over a store damaged on purpose,
// and a visible main window. Visibility is the main thing tested, and a Qt widget counts as
// visible only when its window is shown too.
struct SaveNoticeTest : shelltest::ShellFixture {
    // A coordinator over a data folder made by `prepare`, in place of the fixture's.
    void remake(const std::function<void(const QString &store)> &prepare) {
        const QString folder = dir.filePath("other");
        QDir().mkpath(folder);
        // `prepare` gets the path of the store inside a folder that already exists, and runs
        // before the coordinator is made, so the damage is met on opening.
        prepare(QDir(folder).filePath("vocab.sqlite"));
        app::AppCoordinator::Options o;
        o.dir = folder;
        o.defaults = defaults.get();
        app = app::AppCoordinator::create(o);
        // The window is built from the context, so replacing `app` alone would leave it showing
        // the fixture's old coordinator.
        context.app = app;
    }
    // The main window on the main screen, shown.
    std::unique_ptr<shell::MainWindow> showWindow(shell::QuitGuard &guard) {
        // The window keeps using the guard it is given, so the caller must declare the guard first
        // and let it outlive the window. After remake() the guard has to be made anew from the new
        // coordinator.
        app->setScreen(app::Screen::main());
        auto window = std::make_unique<shell::MainWindow>(context, guard);
        window->resize(1100, 720);
        window->show();
        return window;
    }
};

TEST_F(SaveNoticeTest, ShowsWhyProgressIsNotSavedAndTheResetInTheThemesColours) {
    // `problem` expects the notice that progress is not being saved, `reset` the one that the
    // settings were set back; the close button belongs to the second.
    struct Case {
        const char *name;
        std::function<void(const QString &)> prepare;
        bool problem;
        bool reset;
    };
    const std::vector<Case> cases{
        {"nothing wrong", [](const QString &) {}, false, false},
        {"store does not read",
         [](const QString &store) {
             QFile f(store);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // An SQLite file begins with a fixed header text, so 8192 bytes of 'x' cannot be read
             // as a database.
             f.write(QByteArray(8192, 'x'));
         },
         true, false},
        {"settings do not read",
         [this](const QString &store) {
             {
                 // A valid store has to exist first, or the UPDATE below would find no row to
                 // change. The inner block ends this coordinator before the file is edited, so it
                 // cannot write its good settings over the damage.
                 app::AppCoordinator::Options o;
                 o.dir = QFileInfo(store).absolutePath();
                 o.defaults = defaults.get();
                 auto first = app::AppCoordinator::create(o);
                 first->update([](apptypes::SaveData &s) { s.onboarded = true; });
                 ASSERT_TRUE(first->flush());
             }
             sqlite3 *db = nullptr;
             sqlite3_open(store.toUtf8().constData(), &db);
             // A lone '{' is an unfinished value: the database still opens, but the settings in it
             // do not read. This is why the case expects a reset and no saving problem.
             sqlite3_exec(db, "UPDATE meta SET value='{' WHERE key='save'", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         },
         false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one folder. Without the removal the settings case would start on the
        // unreadable file left by the case before it.
        QDir(dir.filePath("other")).removeRecursively();
        remake(c.prepare);
        shell::QuitGuard guard(app);
        const auto window = showWindow(guard);
        shell::SaveNotice *notice = window->saveNotice();
        // The same window goes from light to dark, so the labels must pick up new colours while
        // they are shown, not only when they are built.
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(dark ? "dark" : "light");
            theme->setAppearanceMode(dark ? hqxthemekit::ThemeAppearanceMode::dark
                                          : hqxthemekit::ThemeAppearanceMode::light);
            testsupport::settle(20);
            // Fetched again after each switch, since the expected colours are those of the
            // appearance now in force.
            const auto &colors = window->sceneHost()->context()->theme().color;
            EXPECT_EQ(notice->problemLabel()->isVisible(), c.problem);
            EXPECT_EQ(notice->resetLabel()->isVisible(), c.reset);
            EXPECT_EQ(notice->dismissButton()->isVisible(), c.reset);
            for (QLabel *label : {notice->problemLabel(), notice->resetLabel()}) {
                if (!label->isVisible())
                    continue;
                EXPECT_FALSE(label->text().isEmpty());
                EXPECT_FALSE(label->accessibleName().isEmpty());
                EXPECT_EQ(label->palette().color(QPalette::WindowText), colors.textColor());
                // The tint behind the text is painted by the label's parent. It must stand out
                // from the plain surface and must not equal the text colour, or the text would
                // vanish.
                const QColor wash = label->parentWidget()->palette().color(QPalette::Window);
                EXPECT_NE(wash, colors.surfaceColor());
                EXPECT_NE(wash, colors.textColor());
            }
            EXPECT_FALSE(notice->dismissButton()->accessibleName().isEmpty());
            // Pictures are saved only when the variable is set, under names made from the case,
            // such as "store-does-not-read-dark.png".
            if (qEnvironmentVariableIsSet("QW_SCREENSHOT_DIR") && (c.problem || c.reset))
                window->grab().save(QDir(qEnvironmentVariable("QW_SCREENSHOT_DIR"))
                                        .filePath(QString::fromLatin1(c.name).replace(' ', '-') +
                                                  (dark ? "-dark.png" : "-light.png")));
        }
        if (c.reset) {
            // Closing must reach the coordinator as well: were its reset flag left set, the notice
            // would have reason to come back.
            notice->dismissButton()->click();
            EXPECT_FALSE(notice->isVisible());
            EXPECT_FALSE(app->stateReset());
        }
    }
}

// Turns of an earlier run that could not be brought back are told, with their count and the
// folder where their file is kept, until the learner closes the notice.
TEST_F(SaveNoticeTest, TellsHowManyTurnsOfAnEarlierRunCouldNotBeBroughtBack) {
    shell::QuitGuard guard(app);
    const auto window = showWindow(guard);
    shell::SaveNotice *notice = window->saveNotice();
    EXPECT_FALSE(notice->lostLabel()->isVisible());
    // `shown` lists pieces that must all occur in the text, which leaves the rest of the wording
    // free to change.
    struct Case {
        std::size_t turns;
        std::string keptIn;
        QStringList shown;
    };
    // A count of 0 means that the number is not known, so the text says "Một phần" instead of a
    // figure. The last case has a count but no folder.
    const std::vector<Case> cases{
        {3, "/run/user/1000/Quenwick/unsaved", {"3 lượt học", "/run/user/1000/Quenwick/unsaved"}},
        {0, "/home/lan/.cache/Quenwick/unsaved", {"Một phần", "/home/lan/.cache"}},
        {24, "", {"24 lượt học"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.turns);
        app->reportLostTurns(c.turns, c.keptIn);
        testsupport::settle(20);
        ASSERT_TRUE(notice->lostLabel()->isVisible());
        for (const QString &part : c.shown)
            EXPECT_TRUE(notice->lostLabel()->text().contains(part))
                << notice->lostLabel()->text().toStdString();
        EXPECT_FALSE(notice->lostLabel()->accessibleName().isEmpty());
        EXPECT_FALSE(notice->dismissLostButton()->accessibleName().isEmpty());
        // Closing clears the report in the coordinator, so the next case starts from nothing;
        // otherwise its count would be added to this one.
        notice->dismissLostButton()->click();
        EXPECT_FALSE(notice->lostLabel()->isVisible());
        EXPECT_FALSE(app->lostTurns());
    }
    // Reports add up until the notice is closed.
    app->reportLostTurns(2);
    app->reportLostTurns(5, "/tmp/kept");
    // 2 + 5 = 7, and the folder named by the second report is kept although the first had none.
    EXPECT_EQ(app->lostTurns(), (app::LostTurns{7, "/tmp/kept"}));
    // Turns that cannot be counted leave the sum uncounted: "a part", never a number.
    app->reportLostTurns(0);
    app->reportLostTurns(3);
    // The 3 reported after the uncounted turns does not bring a number back: the sum stays 0
    // rather than becoming 3 or 10, and the folder is kept.
    EXPECT_EQ(app->lostTurns(), (app::LostTurns{0, "/tmp/kept"}));
    // The label may catch up with the coordinator a little later, so its text is polled.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return notice->lostLabel()->text().startsWith("Một phần");
    })) << notice->lostLabel()->text().toStdString();
}

} // namespace
