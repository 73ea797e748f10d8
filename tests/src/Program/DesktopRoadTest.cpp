// The main road as a learner runs it on a desktop: the real program on an X server with a window
// manager (openbox), where window activation and the focus handed back when a sheet's window closes
// are real, driven by real mouse clicks and key presses sent to the X server. First start, the
// try-out typed, placement, home, a skill page, a unit's start sheet, a whole lesson typed, its
// result, back home, the sign-in sheet opened and left; then, at the interface size 150 %, the same
// road by keyboard alone. At each step the keyboard's place, what the keys do and what is on screen
// are checked; pages opened from the sidebar, by F6 and from the result screen give the keyboard to
// a named control, and the questions before leaving show no unnamed part.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

#include "App/Coordinator/AppCoordinator.h"
#include "App/StudyHost/StudyHost.h"
#include "DesktopSession.h"
#include "Features/Onboarding/LevelCardButton.h"
#include "Features/Onboarding/PlacementView.h"
#include "Features/Onboarding/TrialView.h"
#include "Features/Onboarding/WelcomeView.h"
#include "Features/SkillPage/UnitRowWidget.h"
#include "Features/Study/Results/ResultView.h"
#include "Features/Study/TypingView.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Program/Program.h"
#include "Program/Shell/MainView.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/NavRow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "Program/Shell/SheetHost.h"
#include "Program/Shell/Sidebar.h"
#include "ProgramRoad.h"
#include "Study/StudyStore.h"
#include "support/EventLoop.h"
#include "support/ScriptedLearner.h"

namespace {

using roadtest::DesktopInput;
using roadtest::runProgram;

// The desktop comes up before the application, which opens its windows on it.
roadtest::DesktopSession &desktop() {
    static roadtest::DesktopSession session;
    return session;
}
const bool onDesktop = [] {
    if (!desktop().error().isEmpty())
        return false;
    qputenv("QW_ROAD_DESKTOP", "xcb");
    return true;
}();

// Activation and focus come from the window manager over the X connection: slower than
// offscreen, more so under load.
constexpr int kWait = 20000;

QString nameOf(QWidget *w) {
    QAccessibleInterface *iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

QAccessible::Role roleOf(QWidget *w) {
    QAccessibleInterface *iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return iface ? iface->role() : QAccessible::NoRole;
}

// What holds the keyboard, for failure messages.
std::string describe(QWidget *w) {
    if (!w)
        return "nothing";
    return std::string(w->metaObject()->className()) + " '" + nameOf(w).toStdString() + "' role " +
           std::to_string(int(roleOf(w)));
}

QWidget *focused() {
    return QApplication::focusWidget();
}

// The window manager has given `window` the keyboard.
bool activeSoon(QWidget *window) {
    return testsupport::waitUntil(
        [window] { return window && QApplication::activeWindow() == window->window(); }, kWait);
}

QPoint centreOf(QWidget *w) {
    return w->mapToGlobal(w->rect().center());
}

// A click in the middle of `w`, once the layouts asked for have run and `w` is what lies there.
void clickOn(DesktopInput &hands, QWidget *w) {
    ASSERT_NE(w, nullptr);
    testsupport::settleLayouts();
    const QPoint at = centreOf(w);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            QWidget *there = QApplication::widgetAt(at);
            return there && (there == w || w->isAncestorOf(there));
        },
        kWait))
        << describe(w)
        << " is not what lies at its middle: " << describe(QApplication::widgetAt(at));
    hands.click(at);
}

template <typename Page> Page *shownPage(shell::RootView *root) {
    Page *page = nullptr;
    testsupport::waitUntil([&] { return (page = qobject_cast<Page *>(root->page())) != nullptr; },
                           kWait);
    return page;
}

// The lessons the store holds as typed to their end.
long long finishedLessons() {
    const QString path =
        QDir(roadtest::home->path()).filePath(QStringLiteral(".local/share/Quenwick/vocab.sqlite"));
    sqlite3 *db = nullptr;
    long long count = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM attempt WHERE done = 1", -1, &st, nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return count;
}

shell::MainView *mainView(program::Program &p) {
    return qobject_cast<shell::MainView *>(p.mainWindow()->root()->page());
}

// The learner's key for what the lesson asks next, as xdotool names it.
QString keyName(const qwcore::InputEvent &input) {
    using Type = qwcore::InputEvent::Type;
    if (input.type == Type::char_) {
        const QString text = QString::fromStdString(input.text);
        if (text == QStringLiteral(" "))
            return QStringLiteral("key space");
        if (text.size() == 1 && text.front().unicode() < 128 && text.front().isLetterOrNumber())
            return QStringLiteral("key ") + text;
        return QStringLiteral("type ") + text;
    }
    if (input.type == Type::shortcut && input.shortcut.type == qwcore::ShortcutCmd::Type::choose)
        return QStringLiteral("key ") + QString::number(input.shortcut.value);
    if (input.type == Type::shortcut)
        return QStringLiteral("key shift+Return");
    return QStringLiteral("key Return");
}

// Types a whole session on the real keyboard, one key at a time, each waited for till the session
// has taken it. Fails on the first key the session does not take.
bool typeSession(DesktopInput &hands, study::StudyStore *store, QWidget *pad, int keys = 4000) {
    for (int i = 0; i < keys && !store->finished(); ++i) {
        const qwcore::PhaseState phase = store->phase();
        const qwcore::TypingDelta typing = store->typing();
        const auto moved = [&] {
            return store->finished() || store->phase() != phase || store->typing() != typing;
        };
        // A phrase typed to its end moves on by itself after a moment; a step that waits for a
        // key gets it after that moment.
        if (typing.done && typing.nextKey.empty() && testsupport::waitUntil(moved, 3000))
            continue;
        const QString key = keyName(testsupport::nextInput(phase, typing));
        const bool sent = key.startsWith(QStringLiteral("type ")) ? hands.type(key.mid(5))
                                                                  : hands.key(key.mid(4));
        if (!sent) {
            ADD_FAILURE() << "xdotool did not take " << key.toStdString();
            return false;
        }
        const bool took = testsupport::waitUntil(moved, kWait);
        if (!took) {
            ADD_FAILURE() << "the lesson did not take " << key.toStdString() << " (key " << i
                          << "); the keyboard is on " << describe(focused()) << ", the pad is "
                          << describe(pad);
            return false;
        }
    }
    return keys < 4000 || store->finished();
}

// Runs the program for `road`; the program quits when the road ends, also on a failed assertion.
int runRoad(const std::function<void(program::Program &)> &road) {
    return runProgram([&road](program::Program &p) {
        road(p);
        // As the desktop's session ends: no question can hold the end of a failed road.
        p.quitGuard().quit(shell::QuitGuard::Reason::sessionEnd);
    });
}

} // namespace

TEST(DesktopRoad, TheDesktopRuns) {
    ASSERT_TRUE(onDesktop) << desktop().error().toStdString();
    EXPECT_FALSE(desktop().display().isEmpty());
}

// First start by keyboard and mouse: welcome, try-out, placement, home.
TEST(DesktopRoad, AFirstStartTypesTheTryOutAndIsPlacedOnHome) {
    ASSERT_TRUE(onDesktop) << desktop().error().toStdString();
    DesktopInput hands;
    bool typed = false;
    std::string landed;
    const int code = runRoad([&](program::Program &p) {
        shell::RootView *root = p.mainWindow()->root();
        auto *welcome = shownPage<onboarding::WelcomeView>(root);
        if (!welcome || !activeSoon(p.mainWindow())) {
            ADD_FAILURE() << "the welcome screen did not get the keyboard";
            return;
        }
        hands.key(QStringLiteral("Return"));
        auto *trial = shownPage<onboarding::TrialView>(root);
        if (!trial || !trial->pad() || !trial->model().store()) {
            ADD_FAILURE() << "Return on the welcome screen started no try-out";
            return;
        }
        EXPECT_TRUE(testsupport::waitUntil([&] { return focused() == trial->pad(); }, kWait))
            << describe(focused());
        typed = typeSession(hands, trial->model().store(), trial->pad());
        auto *placement = shownPage<onboarding::PlacementView>(root);
        if (!placement)
            return;
        for (onboarding::LevelCardButton *card : placement->levelCards())
            if (card->card().recommended) {
                clickOn(hands, card);
                break;
            }
        testsupport::waitUntil([&] { return root->identity() == "main"; }, kWait);
        landed = root->identity();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(typed);
    EXPECT_EQ(landed, "main");
}

namespace {

// The open sheet of the given kind, once it is shown and the window manager has made it active.
QDialog *activeSheet(program::Program &p, shell::SheetHost::Kind kind) {
    shell::SheetHost *host = p.mainWindow()->root()->sheets();
    QDialog *sheet = nullptr;
    testsupport::waitUntil(
        [&] {
            sheet = host->kind() == kind ? host->sheet() : nullptr;
            return sheet && sheet->isVisible() && QApplication::activeWindow() == sheet;
        },
        kWait);
    return sheet && QApplication::activeWindow() == sheet ? sheet : nullptr;
}

// The lesson's screen, once its pad is on screen.
studyscreen::TypingView *lessonOn(shell::RootView *root) {
    studyscreen::TypingView *view = nullptr;
    testsupport::waitUntil(
        [&] {
            view = qobject_cast<studyscreen::TypingView *>(root->page());
            return view && view->pad() && view->pad()->isVisible() && view->host();
        },
        kWait);
    return view && view->pad() && view->host() ? view : nullptr;
}

// The keyboard is on the lesson's pad from the first key: after the window manager has given the
// window back, with no Tab or click in between. Then the whole lesson is typed.
bool lessonTakesTyping(program::Program &p, DesktopInput &hands, const char *from) {
    SCOPED_TRACE(from);
    shell::RootView *root = p.mainWindow()->root();
    studyscreen::TypingView *view = lessonOn(root);
    if (!view) {
        ADD_FAILURE() << "no lesson opened; the screen is " << root->identity();
        return false;
    }
    EXPECT_TRUE(activeSoon(p.mainWindow()));
    EXPECT_TRUE(testsupport::waitUntil([&] { return focused() == view->pad(); }, kWait))
        << "the keyboard is on " << describe(focused());
    EXPECT_EQ(nameOf(view->pad()), QStringLiteral("Vùng gõ"));
    const bool typed = typeSession(hands, &view->host()->store(), view->pad());
    EXPECT_TRUE(typed);
    // The result screen follows, holding the keyboard itself for its Enter, by its name.
    const bool result =
        testsupport::waitUntil([&] { return root->identity().rfind("result:", 0) == 0; }, kWait);
    EXPECT_TRUE(result) << root->identity();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return focused() && root->page()->isAncestorOf(focused()); }, kWait))
        << describe(focused());
    EXPECT_FALSE(nameOf(focused()).isEmpty()) << describe(focused());
    return typed && result;
}

// The interface's scale on the road at the first size.
double firstScale = 0;

// The keyboard is on a named control, or on a page that keeps it for its Enter and says its name.
void expectNamedFocus(const char *where) {
    EXPECT_TRUE(
        testsupport::waitUntil([] { return focused() && !nameOf(focused()).isEmpty(); }, kWait))
        << where << ": the keyboard is on " << describe(focused());
}

// Every part of a question the screen reader meets: none is an unnamed container.
void expectNoUnnamedPart(QWidget *dialog) {
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        const QAccessible::Role role = roleOf(w);
        if (role == QAccessible::Grouping || role == QAccessible::Pane ||
            role == QAccessible::Client) {
            EXPECT_FALSE(nameOf(w).isEmpty()) << describe(w) << " in " << describe(dialog);
        }
    }
}

QAbstractButton *buttonTitled(QWidget *in, const QString &title) {
    for (QAbstractButton *b : in->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->text() == title)
            return b;
    return nullptr;
}

shell::NavRow *rowOf(program::Program &p, app::Pane pane) {
    shell::MainView *main = mainView(p);
    return main ? main->sidebar()->row(pane) : nullptr;
}

// Tab (at most `most` times) till `target` holds the keyboard.
bool tabTo(DesktopInput &hands, const std::function<bool(QWidget *)> &target, int most = 60) {
    for (int i = 0; i < most; ++i) {
        if (focused() && target(focused()))
            return true;
        QWidget *before = focused();
        hands.key(QStringLiteral("Tab"));
        testsupport::waitUntil([&] { return focused() != before; }, kWait);
    }
    return focused() && target(focused());
}

} // namespace

// By mouse, at the first interface size: home, a skill page, a unit and its start sheet, the whole
// lesson, its result, the statistics from there, home, the sign-in sheet opened and closed; then
// the interface size is set to 150 % in the settings by mouse.
TEST(DesktopRoad, ByMouseAUnitsStartSheetStartsALessonThatTakesTheFirstKey) {
    ASSERT_TRUE(onDesktop) << desktop().error().toStdString();
    DesktopInput hands;
    const int code = runRoad([&](program::Program &p) {
        auto app = p.context().app;
        shell::RootView *root = p.mainWindow()->root();
        if (root->identity() != "main" || !activeSoon(p.mainWindow())) {
            ADD_FAILURE() << "the program opened on " << root->identity() << ", active "
                          << QApplication::activeWindow();
            return;
        }
        expectNamedFocus("home");
        firstScale = hqxthemekit::ThemeContext::of(p.mainWindow())->uiScale();

        // A skill page from the sidebar.
        const app::Pane vocab{app::Pane::Kind::skill, apptypes::Skill::vocab};
        clickOn(hands, rowOf(p, vocab));
        ASSERT_TRUE(testsupport::waitUntil([&] { return app->section() == vocab; }, kWait));
        expectNamedFocus("the skill page");

        // A unit, and that unit's start sheet.
        skillpage::UnitRowWidget *unit = nullptr;
        testsupport::waitUntil(
            [&] {
                for (auto *row : mainView(p)->pane()->findChildren<skillpage::UnitRowWidget *>())
                    if (row->isVisible() && row->row().title == "Saying hello")
                        return (unit = row) != nullptr;
                return false;
            },
            kWait);
        ASSERT_NE(unit, nullptr);
        clickOn(hands, unit);
        QDialog *sheet = activeSheet(p, shell::SheetHost::Kind::start);
        ASSERT_NE(sheet, nullptr) << "no start sheet took the keyboard: request "
                                  << (app->startRequest() ? app->startRequest()->id() : "none")
                                  << ", sheet " << root->sheet() << ", active "
                                  << describe(QApplication::activeWindow()) << ", unit "
                                  << unit->row().title << " at " << centreOf(unit).x() << ","
                                  << centreOf(unit).y() << " where is "
                                  << describe(QApplication::widgetAt(centreOf(unit)))
                                  << " the pointer at " << QCursor::pos().x() << ","
                                  << QCursor::pos().y();
        QPushButton *start = nullptr;
        for (QPushButton *b : sheet->findChildren<QPushButton *>())
            if (b->isDefault() && b->isVisible())
                start = b;
        ASSERT_NE(start, nullptr);
        clickOn(hands, start);
        if (!lessonTakesTyping(p, hands, "the start sheet's button, by mouse"))
            return;

        // The statistics from the result screen give the keyboard to a named control.
        QAbstractButton *stats = buttonTitled(root->page(), QStringLiteral("Thống kê"));
        ASSERT_NE(stats, nullptr);
        clickOn(hands, stats);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return mainView(p) && app->section().kind == app::Pane::Kind::stats; }, kWait));
        expectNamedFocus("statistics from the result screen");

        // Home, and the sign-in sheet from the account page, left with Escape.
        clickOn(hands, rowOf(p, app::Pane{app::Pane::Kind::home}));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return app->section().kind == app::Pane::Kind::home; }, kWait));
        expectNamedFocus("home");
        clickOn(hands, mainView(p)->sidebar()->accountChip());
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return app->section().kind == app::Pane::Kind::account; }, kWait));
        QAbstractButton *signIn = nullptr;
        testsupport::waitUntil(
            [&] {
                return (signIn = buttonTitled(mainView(p)->pane(), QStringLiteral("Đăng nhập")));
            },
            kWait);
        ASSERT_NE(signIn, nullptr);
        clickOn(hands, signIn);
        ASSERT_NE(activeSheet(p, shell::SheetHost::Kind::signIn), nullptr);
        // The sheet has no Escape: its close button leaves it.
        clickOn(hands, root->sheet()->findChild<QAbstractButton *>("closeButton"));
        EXPECT_TRUE(
            testsupport::waitUntil([&] { return !root->sheet() && !app->showAuth(); }, kWait));
        EXPECT_TRUE(activeSoon(p.mainWindow()));
        expectNamedFocus("the account page after the sign-in sheet");

        // 150 % in the display settings, by mouse.
        clickOn(hands, rowOf(p, app::Pane{app::Pane::Kind::settings}));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return app->section().kind == app::Pane::Kind::settings; }, kWait));
        expectNamedFocus("the settings");
        auto *tabs = mainView(p)->pane()->findChild<QTabWidget *>();
        ASSERT_NE(tabs, nullptr);
        QTabBar *bar = tabs->tabBar();
        int display = -1;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == QStringLiteral("Hiển thị"))
                display = i;
        ASSERT_GE(display, 0);
        testsupport::settleLayouts();
        hands.click(bar->mapToGlobal(bar->tabRect(display).center()));
        ASSERT_TRUE(testsupport::waitUntil([&] { return tabs->currentIndex() == display; }, kWait));
        QComboBox *scale = nullptr;
        testsupport::waitUntil(
            [&] {
                for (QComboBox *box : tabs->currentWidget()->findChildren<QComboBox *>())
                    if (box->findText(QStringLiteral("150%")) >= 0)
                        scale = box;
                return scale != nullptr;
            },
            kWait);
        ASSERT_NE(scale, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return scale->isVisible(); }, kWait));
        clickOn(hands, scale);
        ASSERT_TRUE(testsupport::waitUntil([&] { return scale->view()->isVisible(); }, kWait));
        const QModelIndex item = scale->model()->index(scale->findText(QStringLiteral("150%")), 0);
        hands.click(
            scale->view()->viewport()->mapToGlobal(scale->view()->visualRect(item).center()));
        EXPECT_TRUE(testsupport::waitUntil([&] { return app->save().prefs.scale == 150; }, kWait));
        EXPECT_TRUE(app->flush());
    });
    EXPECT_EQ(code, 0);
    // What was typed is kept.
    EXPECT_EQ(finishedLessons(), 1);
}

// By keyboard alone, at 150 %: home, the sidebar's pages (each gives the keyboard to a named
// control), F6, a skill page, a unit's start sheet by Return, the whole lesson, its result, home,
// and the sign-in sheet opened and left.
TEST(DesktopRoad, ByKeyboardAloneAt150TheSameRoadTakesEveryKey) {
    ASSERT_TRUE(onDesktop) << desktop().error().toStdString();
    DesktopInput hands;
    const int code = runRoad([&](program::Program &p) {
        auto app = p.context().app;
        shell::RootView *root = p.mainWindow()->root();
        if (root->identity() != "main" || !activeSoon(p.mainWindow())) {
            ADD_FAILURE() << "the program opened on " << root->identity();
            return;
        }
        EXPECT_EQ(app->save().prefs.scale, 150);
        // The window is drawn larger than on the road at the first size.
        EXPECT_GT(hqxthemekit::ThemeContext::of(p.mainWindow())->uiScale(), firstScale * 1.3);
        hands.key(QStringLiteral("ctrl+1"));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return app->section().kind == app::Pane::Kind::home; }, kWait));
        expectNamedFocus("home");

        // Return on a sidebar row opens its page, which gives the keyboard to a named control;
        // F6 from the sidebar does the same.
        const app::Pane pages[] = {{app::Pane::Kind::stats},
                                   {app::Pane::Kind::theme},
                                   {app::Pane::Kind::settings},
                                   {app::Pane::Kind::compete}};
        for (const app::Pane &pane : pages) {
            shell::NavRow *row = rowOf(p, pane);
            ASSERT_NE(row, nullptr);
            SCOPED_TRACE(row->accessibleName().toStdString());
            hands.key(QStringLiteral("F6"));
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return mainView(p)->sidebar()->isAncestorOf(focused()); }, kWait));
            ASSERT_TRUE(tabTo(hands, [&](QWidget *w) { return w == row; }));
            hands.key(QStringLiteral("Return"));
            ASSERT_TRUE(testsupport::waitUntil([&] { return app->section() == pane; }, kWait));
            expectNamedFocus("a page opened from the sidebar");
            hands.key(QStringLiteral("F6"));
            ASSERT_TRUE(testsupport::waitUntil([&] { return focused() == row; }, kWait))
                << describe(focused());
            hands.key(QStringLiteral("F6"));
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return mainView(p)->pane()->isAncestorOf(focused()); }, kWait));
            expectNamedFocus("F6 from the sidebar");
        }

        // The skill page, its first unit by Tab, the start sheet by Return, Return again.
        const app::Pane vocab{app::Pane::Kind::skill, apptypes::Skill::vocab};
        hands.key(QStringLiteral("F6"));
        ASSERT_TRUE(tabTo(hands, [&](QWidget *w) { return w == rowOf(p, vocab); }));
        hands.key(QStringLiteral("Return"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return app->section() == vocab; }, kWait));
        expectNamedFocus("the skill page");
        ASSERT_TRUE(tabTo(hands, [](QWidget *w) {
            return qobject_cast<skillpage::UnitRowWidget *>(w) != nullptr;
        }));
        hands.key(QStringLiteral("Return"));
        QDialog *sheet = activeSheet(p, shell::SheetHost::Kind::start);
        ASSERT_NE(sheet, nullptr) << "no start sheet took the keyboard";
        hands.key(QStringLiteral("Return"));
        if (!lessonTakesTyping(p, hands, "the start sheet by Return"))
            return;

        // Home by its key, and the sign-in sheet by keyboard from the account page.
        hands.key(QStringLiteral("ctrl+1"));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return mainView(p) && app->section().kind == app::Pane::Kind::home; }, kWait));
        expectNamedFocus("home after the result");
        hands.key(QStringLiteral("F6"));
        ASSERT_TRUE(
            tabTo(hands, [&](QWidget *w) { return w == mainView(p)->sidebar()->accountChip(); }));
        hands.key(QStringLiteral("space"));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return app->section().kind == app::Pane::Kind::account; }, kWait));
        ASSERT_TRUE(tabTo(hands, [](QWidget *w) {
            auto *b = qobject_cast<QAbstractButton *>(w);
            return b && b->text() == QStringLiteral("Đăng nhập");
        }));
        hands.key(QStringLiteral("Return"));
        QDialog *signInSheet = activeSheet(p, shell::SheetHost::Kind::signIn);
        ASSERT_NE(signInSheet, nullptr);
        // The sheet has no Escape: Tab to its close button, and Return.
        ASSERT_TRUE(tabTo(hands, [&](QWidget *w) {
            return w == signInSheet->findChild<QAbstractButton *>("closeButton");
        }));
        hands.key(QStringLiteral("Return"));
        EXPECT_TRUE(
            testsupport::waitUntil([&] { return !root->sheet() && !app->showAuth(); }, kWait));
        EXPECT_TRUE(activeSoon(p.mainWindow()));
        expectNamedFocus("the account page after the sign-in sheet");
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(finishedLessons(), 2);
}

// A lesson started from home by Return takes the first key; the question before leaving it and the
// question before quitting show no unnamed part, and once they close the pad has the keyboard
// again.
TEST(DesktopRoad, TheQuestionsBeforeLeavingALessonGiveTheKeyboardBackToIt) {
    ASSERT_TRUE(onDesktop) << desktop().error().toStdString();
    DesktopInput hands;
    const int code = runRoad([&](program::Program &p) {
        shell::RootView *root = p.mainWindow()->root();
        ASSERT_EQ(root->identity(), "main");
        ASSERT_TRUE(activeSoon(p.mainWindow()));
        hands.key(QStringLiteral("ctrl+1"));
        expectNamedFocus("home");
        hands.key(QStringLiteral("Return"));
        studyscreen::TypingView *view = lessonOn(root);
        ASSERT_NE(view, nullptr) << "Return on home opened " << root->identity();
        ASSERT_TRUE(testsupport::waitUntil([&] { return focused() == view->pad(); }, kWait))
            << describe(focused());
        study::StudyStore *store = &view->host()->store();
        ASSERT_TRUE(typeSession(hands, store, view->pad(), 3));

        // The leave question: Escape asks, Escape stays.
        hands.key(QStringLiteral("Escape"));
        QMessageBox *leave = nullptr;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                leave = qobject_cast<QMessageBox *>(QApplication::activeWindow());
                return leave && focused() && leave->isAncestorOf(focused());
            },
            kWait));
        EXPECT_FALSE(nameOf(focused()).isEmpty()) << describe(focused());
        expectNoUnnamedPart(leave);
        hands.key(QStringLiteral("Escape"));
        ASSERT_TRUE(activeSoon(p.mainWindow()));
        EXPECT_TRUE(testsupport::waitUntil([&] { return focused() == view->pad(); }, kWait))
            << "after the leave question the keyboard is on " << describe(focused());
        EXPECT_TRUE(typeSession(hands, store, view->pad(), 2));

        // The quit question runs its own loop: it is answered from a timer inside it.
        bool asked = false;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeWindow());
            if (!box || !focused() || !box->isAncestorOf(focused()))
                return;
            answer.stop();
            asked = true;
            EXPECT_FALSE(nameOf(focused()).isEmpty()) << describe(focused());
            expectNoUnnamedPart(box);
            hands.key(QStringLiteral("Escape"));
        });
        answer.start();
        hands.key(QStringLiteral("ctrl+q"));
        EXPECT_TRUE(testsupport::waitUntil([&] { return asked; }, kWait));
        answer.stop();
        ASSERT_TRUE(activeSoon(p.mainWindow()));
        EXPECT_TRUE(testsupport::waitUntil([&] { return focused() == view->pad(); }, kWait))
            << "after the quit question the keyboard is on " << describe(focused());
        EXPECT_TRUE(typeSession(hands, store, view->pad(), 2));
    });
    EXPECT_EQ(code, 0);
}
