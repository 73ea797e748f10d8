/*
 * Walks a running program through a list of named stops (screens, panes, lesson steps, sheets,
 * dialogs, the update notice) and hands the widget it finds there to a callback. The constructor
 * fixes the text size and window size and has `build` store the stops as lambdas; they run later,
 * from `visitEach` or a caller of `stops`. A stop changes the app's state or clicks a button,
 * waits in the event loop until the widget is on screen, calls the visit, then puts the widget
 * away. The stops share one program and its local services, so what a stop opens, signs in or sets
 * must be undone before the next one starts. Waiting runs events that can delete widgets, which is
 * why many pointers are QPointers tested again after a wait.
 */
#include "support/ScreenTour.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <span>

#include "App/Coordinator/AppCoordinator.h"
#include "App/StudyHost/StudyHost.h"
#include "DesignSystem/FirstFit.h"
#include "DesignSystem/SystemScale.h"
#include "Features/Account/AccountPanel.h"
#include "Features/Account/AccountPanelSignOut.h"
#include "Features/Compete/ProjectorWindow.h"
#include "Features/Compete/RaceView.h"
#include "Features/Feedback/QuenwickFeedbackBridge.h"
#include "Features/ForceUpdate/ForceUpdateOverlay.h"
#include "Features/Settings/DataTab.h"
#include "Features/Settings/SettingsTabs.h"
#include "Features/Settings/SettingsView.h"
#include "Features/Settings/SettingsWindow.h"
#include "Features/Speaking/SpeakingModel.h"
#include "Features/Speaking/SpeakingView.h"
#include "Features/Study/TypingView.h"
#include "HQXAuthKit/AuthBottomPopup.h"
#include "HQXAuthKit/AuthBottomPopupContent.h"
#include "HQXAuthKit/AuthSheetStore.h"
#include "HQXAuthKit/BrowserWaitDialog.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeCrossFade.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "KQCompete/RoomSettings.h"
#include "KQCompete/RoomState.h"
#include "KQProgress/RemoteConfigService.h"
#include "Localization/Localization.h"
#include "Program/Program.h"
#include "Program/Shell/MainView.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "Program/Shell/SettingsEntry.h"
#include "Program/Shell/ShellContext.h"
#include "Program/Shell/TrayIcon.h"
#include "Study/StudyStore.h"
#include "Study/Views/Pad/StudyPadView.h"
#include "support/ConfigServer.h"
#include "support/EventLoop.h"
#include "support/FeedbackServer.h"
#include "support/JsonReplies.h"
#include "support/LearnerKeys.h"
#include "support/RoomServer.h"
#include "support/ScriptedLearner.h"
#include "support/TestServer.h"

namespace testsupport {

namespace {

using Visit = std::function<void(QWidget *)>;

// The constructor resizes the main window to this and waits for it. A page that needs more height
// than this at the larger interface sizes does not fit the tour, as the note on the podium says.
constexpr QSize kDefaultWindow{1200, 760};
using Kind = TourStop::Kind;

// One survey with a question of each kind, for the survey sheet and the home page's banner.
const char *const kSurveyFeed = R"([
  {"id": "tour-survey", "app_id": "org.quenwick.Grove",
   "title": {"vi": "Bạn thấy bài học thế nào?", "en": "How are the lessons?"},
   "description": {"vi": "Vài câu hỏi ngắn.", "en": "A few short questions."},
   "questions": [
     {"id": "q-single", "type": "single_choice", "prompt": "Bạn học mỗi ngày?", "required": true,
      "options": [{"id": "a", "label": "Có"}, {"id": "b", "label": "Không"}]},
     {"id": "q-multi", "type": "multiple_choice", "prompt": "Bạn thích phần nào?",
      "required": false, "options": [{"id": "a", "label": "Nghe"}, {"id": "b", "label": "Gõ"}]},
     {"id": "q-rating", "type": "rating", "prompt": "Chấm điểm bài học", "required": false},
     {"id": "q-nps", "type": "nps", "prompt": "Bạn có giới thiệu cho bạn bè?", "required": false},
     {"id": "q-text", "type": "text", "prompt": "Góp ý thêm", "required": false}
   ],
   "reward_credits": 20, "placement": "all"}
])";

// A room's state moved on to `phase`: every player plays, the chunk is the first, and the phase
// ends a minute from now.
void advance(kqcompete::RoomState &state, kqcompete::RoomState::Phase phase) {
    using Phase = kqcompete::RoomState::Phase;
    // The edit is made on the service's copy of the room, under `RoomServer::change`, which then
    // pushes the result to the room's sockets.
    state.phase = phase;
    state.i = 0;
    // Matches the room `inRoom` makes, which has two segments: index 0 of 2, with the text below
    // equal to the first of them.
    state.n = 2;
    // The podium comes after the last chunk, so it carries no text.
    state.text = phase == Phase::podium ? std::nullopt : std::optional<std::string>("Xin chào");
    // Counted from the state's own `now`, not from this machine's clock, so the two times in one
    // pushed state agree.
    state.endsAt = state.now + 60000;
    // Players are ranked in list order. The score reads `rank` before it is raised: the first
    // player gets 120 - 10 * 0 = 120 and rank 1, the second 110 and rank 2. In the countdown the
    // scores are 0 but the ranks still differ.
    std::int64_t rank = 0;
    for (kqcompete::RoomState::Player &player : state.players) {
        player.playing = true;
        player.score = phase == Phase::countdown ? 0 : 120 - 10 * rank;
        player.last = phase == Phase::countdown ? 0 : 40;
        player.streak = 2;
        player.rank = ++rank;
    }
}

// Null counts as not shown, so a QPointer whose widget was deleted can be passed straight in; the
// waits for something to close rely on that. `isVisible` also needs the ancestors to be shown, so
// a built page in a hidden parent does not pass.
bool shown(const QWidget *w) {
    return w && w->isVisible();
}

// The modal message box (or dialog) on screen, if any.
QWidget *modalOnScreen() {
    // A modal widget can be registered as active before or after it is visible; such a one is
    // reported as none, so that callers keep polling.
    QWidget *modal = QApplication::activeModalWidget();
    return shown(modal) ? modal : nullptr;
}

} // namespace

// Three rounds, because handling one event often posts others: a state change posts a rebuild, and
// the rebuild posts layout requests. This may delete widgets, so a caller must test its pointers
// again afterwards.
void flushEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The tour runs inside one call of the event loop, which would otherwise delete nothing of
    // what the screens put away until the tour ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Comes last, once the widgets put away are gone, so the layouts settle with the widgets that
    // remain.
    settleLayouts();
}

// Holds the stops and the helpers they are made of. The stored lambdas capture `this`, so the
// object must stay at one address for the life of the tour; ScreenTour keeps it behind a
// unique_ptr. The program is held by reference and must outlive the tour.
struct ScreenTour::Private {
    program::Program &p;
    app::AppCoordinator &app;
    std::vector<TourStop> stops;
    // The local services behind the survey and the update gate, started when first needed.
    std::unique_ptr<TestServer> server;
    // This and `feedback` are built on `*server`. They are declared after it because members are
    // destroyed in reverse order, so both go before the server they refer to.
    std::unique_ptr<ConfigServer> config;
    std::unique_ptr<FeedbackServer> feedback;
    // The room service behind the race and the projector, started when first needed.
    std::unique_ptr<RoomServer> rooms;
    // Handed to the remote config refresh of the update stop, which makes its requests through it.
    QNetworkAccessManager network;
    // Raised for each configuration the update stop serves, and kept in the tour rather than in
    // the stop so that a stop run again at another size goes on counting instead of reusing a
    // number.
    int configSerial = 0;

    // Dereferences the context's app at once, so the program must already have its coordinator
    // when the tour is made.
    explicit Private(program::Program &program) : p(program), app(*program.context().app) {}

    shell::MainWindow *window() const { return p.mainWindow(); }
    // Dereferences the main window without a test: the window has to exist for as long as stops
    // run.
    shell::RootView *root() const { return p.mainWindow()->root(); }

    // One server carries both the survey and the update gate. Calling this again once it runs
    // costs nothing; after a failed start the pointer is cleared, so the next stop that needs it
    // tries afresh.
    bool startServer() {
        if (server)
            return true;
        server = std::make_unique<TestServer>();
        if (!server->start()) {
            server.reset();
            return false;
        }
        return true;
    }

    static void activate(QWidget *w) {
        if (!w) {
            ADD_FAILURE() << "a window to bring forward was gone";
            return;
        }
        // Read before the wait below, since the wait runs events in which `w` may be deleted and
        // the failure message still needs its class name.
        const QString name = QString::fromLatin1(w->metaObject()->className());
        QPointer<QWidget> top = w->window();
        top->raise();
        top->activateWindow();
        // `activateWindow` is a request the window system may ignore; this sets Qt's own idea of
        // the active window, which is what the wait checks.
        QApplication::setActiveWindow(top);
        // `top` is tested inside the condition because the window can go while the events run; it
        // then counts as a failure to become active, not as a crash.
        EXPECT_TRUE(waitUntil([top] { return top && QApplication::activeWindow() == top; }, 2000))
            << "the window of " << name.toStdString() << " did not become active";
        flushEvents();
    }

    // The screen on the main window, once its page is built and laid out.
    QWidget *showScreen(const app::Screen &screen) {
        // Opens a screen the way the app itself does, by changing the coordinator's state and
        // letting the root view follow. Returns null, with the failure already recorded, when the
        // page does not come, so a caller just skips its visit.
        app.setScreen(screen);
        // Worked out after `setScreen`, from the new screen and the current review session. The
        // root's identity must equal it, as the old page may still be visible while the new one is
        // being built.
        const std::string identity = shell::screenIdentity(screen, app.reviewSessionID());
        if (!waitUntil([&] { return root()->identity() == identity && shown(root()->page()); })) {
            ADD_FAILURE() << "the screen " << identity << " did not open";
            return nullptr;
        }
        activate(window());
        // Read again instead of kept from the wait, because `activate` runs events that may have
        // replaced the page.
        return root()->page();
    }

    // Null while the root shows another screen than the main one, so the result needs a test.
    shell::MainView *mainView() const { return qobject_cast<shell::MainView *>(root()->page()); }

    // Panes live inside the main screen, so that is brought up first. The statistics tab, where
    // one is given, is set before the section, so the pane opens on the wanted tab. Returns null
    // with a recorded failure when the pane does not show.
    QWidget *showPane(const app::Pane &pane, std::optional<app::StatsTab> tab = std::nullopt) {
        if (!showScreen(app::Screen::main()))
            return nullptr;
        if (tab)
            app.setStatsTab(*tab);
        app.setSection(pane);
        // Guarded, because both the wait and the flush after it run events that may replace the
        // main view.
        QPointer<shell::MainView> main = mainView();
        if (!main || !waitUntil([&] { return main && shown(main->pane()); })) {
            ADD_FAILURE() << "the pane " << shell::paneIdentity(pane) << " did not open";
            return nullptr;
        }
        flushEvents();
        if (!main) {
            ADD_FAILURE() << "the main screen went while its pane opened";
            return nullptr;
        }
        // Gives the pane the focus once pending events have run, so that none of them moves it
        // away again before the visit.
        main->focusPane();
        return main->pane();
    }

    // Common end of many stops: back to the home pane with the statistics tab reset, so that the
    // garden stop does not decide what a later one shows. It does not wait for the page; the next
    // `showScreen` does that.
    void home() {
        app.setStatsTab(app::StatsTab::overview);
        app.setSection(app::Pane{app::Pane::Kind::home});
        app.setScreen(app::Screen::main());
        flushEvents();
    }

    // A sheet of the sheet host: raised, visited and put away.
    void sheet(const std::string &name, const std::function<void()> &raise, const Visit &visit,
               const std::function<void(QDialog *)> &before = {}) {
        // The sheet host belongs to the root view and is used here over the main screen, so each
        // sheet starts from the same background. If that screen fails to open, its own failure has
        // been recorded and `raise` is not called.
        if (!showScreen(app::Screen::main()))
            return;
        raise();
        QPointer<QDialog> open;
        if (!waitUntil([&] {
                open = root()->sheet();
                return shown(open);
            })) {
            ADD_FAILURE() << "the " << name << " did not open";
            return;
        }
        // Brings the open sheet to the state to be visited, for example by clicking through to
        // another page. It may close the sheet, hence the second test of `open` after the flush.
        if (before)
            before(open);
        flushEvents();
        if (!open) {
            ADD_FAILURE() << "the " << name << " closed before it was visited";
            return;
        }
        activate(open);
        visit(open);
        // The visit may have closed the sheet or caused another to take its place. Rejecting is
        // done just when the host still shows this one.
        if (open && root()->sheet() == open)
            open->reject();
        // Waits for the host to have no sheet at all, since the next stop's wait would otherwise
        // find the old one and visit it.
        EXPECT_TRUE(waitUntil([&] { return !root()->sheet(); })) << name << " stayed open";
        flushEvents();
    }

    // Brings `box` forward, visits it and closes it as its cancel would, where the visit left it
    // open.
    void visitAndClose(QPointer<QWidget> box, const Visit &visit) {
        // Shared by `modal` and `alert`. The box must be closed on return, above all for `modal`:
        // its caller is blocked in the dialog's own loop until then.
        if (!box) {
            ADD_FAILURE() << "a box closed before it was visited";
            return;
        }
        activate(box);
        visit(box);
        // The visit may already have answered the box. A dialog is rejected, so that a running
        // `exec` returns its cancel result; another kind of widget has no such result and is
        // closed.
        if (box && box->isVisible()) {
            if (auto *dialog = qobject_cast<QDialog *>(box.data()))
                dialog->reject();
            else
                box->close();
        }
    }

    // A dialog that runs its own loop (`exec`) from `block`: the visit runs inside that loop.
    void modal(const std::string &name, const std::function<void()> &block, const Visit &visit) {
        // `block` does not return until the dialog is closed, so the visit has to be queued
        // beforehand: the zero timer fires inside the dialog's loop. The lambda may hold
        // references to these locals because this call is still on the stack while that loop runs.
        bool reached = false;
        QTimer::singleShot(0, [&] {
            QPointer<QWidget> box;
            if (!waitUntil([&] {
                    box = modalOnScreen();
                    // Nothing is reported here on a timeout; `reached` stays false and the check
                    // after `block` reports it once.
                    return box != nullptr;
                }))
                return;
            reached = true;
            flushEvents();
            visitAndClose(box, visit);
        });
        block();
        EXPECT_TRUE(reached) << "the " << name << " did not open";
        flushEvents();
    }

    // A window-modal alert that is opened (not run) by `raise` and found by `find`.
    void alert(const std::string &name, const std::function<void()> &raise,
               const std::function<QWidget *()> &find, const Visit &visit) {
        // Unlike `modal`, `raise` returns at once, so the box is looked up by polling `find`.
        // Unlike `sheet`, the box need not belong to the sheet host, and the caller decides which
        // screen lies under it.
        raise();
        QPointer<QWidget> box;
        if (!waitUntil([&] {
                box = find();
                return shown(box);
            })) {
            ADD_FAILURE() << "the " << name << " did not open";
            return;
        }
        flushEvents();
        visitAndClose(box, visit);
        // A box deleted on closing leaves a null pointer, which counts as closed just as a hidden
        // one does.
        EXPECT_TRUE(waitUntil([&] { return !shown(box); })) << name << " stayed open";
    }

    // A popup (a menu, a drop-down list) opened by `open` and found by `find`: visited and put
    // away.
    void popup(const std::string &name, const std::function<void()> &open,
               const std::function<QWidget *()> &find, const Visit &visit) {
        // Works like `alert`, but the popup is visited without being activated as a window, and it
        // is put away in a way that suits its owner.
        open();
        QPointer<QWidget> box;
        if (!waitUntil([&] {
                box = find();
                return shown(box);
            })) {
            ADD_FAILURE() << "the " << name << " did not open";
            return;
        }
        flushEvents();
        visit(box);
        // The window around a combo box's list has the combo box as its parent. Closing goes
        // through `hidePopup` then, so the combo box itself learns that its list is down; a menu
        // has no such parent and is closed directly.
        if (auto *list = qobject_cast<QComboBox *>(box ? box->parentWidget() : nullptr))
            list->hidePopup();
        else if (box && box->isVisible())
            box->close();
        EXPECT_TRUE(waitUntil([&] { return !shown(box); })) << name << " stayed open";
        flushEvents();
    }

    // Each drop-down list that `host` shows (in its focus order), opened in turn: the one at
    // `index` is visited.
    void dropDown(const std::string &name, QWidget *host, int index, const Visit &visit) {
        // The index counts from 0 among the visible lists in focus order, so moving a list in the
        // focus chain changes which stop visits it. An index past the end is a failure that names
        // the count found: with two lists shown, index 2 reports "2 drop-down lists, not 3".
        if (!host)
            return;
        std::vector<QComboBox *> lists;
        // The focus chain is a ring through the whole window, so the walk starts after `host` and
        // ends on coming back to it. It passes widgets outside `host`, which the ancestor test
        // skips.
        for (QWidget *w = host->nextInFocusChain(); w != host; w = w->nextInFocusChain()) {
            if (!host->isAncestorOf(w))
                continue;
            if (auto *list = qobject_cast<QComboBox *>(w); list && list->isVisible())
                if (std::find(lists.begin(), lists.end(), list) == lists.end())
                    lists.push_back(list);
        }
        if (index >= int(lists.size())) {
            ADD_FAILURE() << name << ": the screen shows " << lists.size()
                          << " drop-down lists, not " << index + 1;
            return;
        }
        // Guarded, as `activate` runs events before the list is opened.
        QPointer<QComboBox> list = lists[std::size_t(index)];
        activate(list);
        list->setFocus(Qt::TabFocusReason);
        popup(
            name, [list] { list->showPopup(); },
            [list]() -> QWidget * { return list ? list->view()->window() : nullptr; }, visit);
    }

    // Returns the window once visible, or null with a recorded failure. Stops that get a window
    // end with `closeSettings`, so the next one opens it anew.
    QPointer<settings::SettingsWindow> openSettings() {
        shell::openSettingsWindow(p.context());
        QPointer<settings::SettingsWindow> w = settings::SettingsWindow::current();
        if (!w || !waitUntil([w] { return shown(w); })) {
            ADD_FAILURE() << "the settings window did not open";
            return nullptr;
        }
        return w;
    }

    // Can be called with no settings window open: there is then nothing to close and the wait ends
    // at once. Either a hidden or a deleted window ends it.
    void closeSettings() {
        if (settings::SettingsWindow *w = settings::SettingsWindow::current())
            w->close();
        waitUntil([] {
            return !settings::SettingsWindow::current() ||
                   !settings::SettingsWindow::current()->isVisible();
        });
        flushEvents();
    }

    // The typing screen of a unit with its lesson under way.
    QPointer<studyscreen::TypingView> openLesson(const std::string &unit, apptypes::Skill skill) {
        // Waits for the view's host as well as for the view to be visible, because `type` reads
        // the lesson's store through the host. The result can be null even after a good start,
        // since `activate` runs events, so callers test it.
        app.open(unit, skill);
        QPointer<studyscreen::TypingView> view;
        if (!waitUntil([&] {
                view = qobject_cast<studyscreen::TypingView *>(root()->page());
                return view && view->host() && shown(view);
            })) {
            ADD_FAILURE() << "the lesson " << unit << " did not open";
            return nullptr;
        }
        activate(view);
        return view;
    }

    // Leaves the typing screen as the learner does, past the question when it is asked. Where
    // no question is asked, the screen goes (and its view with it) while the question is awaited.
    void leaveLesson(const QPointer<studyscreen::TypingView> &view) {
        // With the view gone or another page on show there is no lesson to leave, and going home
        // is enough. This also lets callers pass a pointer that has become null.
        if (!view || root()->page() != view) {
            home();
            return;
        }
        view->requestExit();
        // Given a shorter wait than usual, as the question may rightly not come. The condition
        // tests `view` first because the view can go while this waits.
        if (waitUntil([&] { return view && shown(view->exitAlert()); }, 500)) {
            QMessageBox *question = view->exitAlert();
            // The leaving button is picked by its role, not its text, which changes with the
            // language. The loop stops right after the click, which may take the question and its
            // buttons away.
            for (QAbstractButton *b : question->buttons())
                if (question->buttonRole(b) == QMessageBox::DestructiveRole) {
                    b->click();
                    break;
                }
        }
        // Going home before the app has left the typing screen would mix two changes of screen, so
        // the exit is allowed to finish first.
        waitUntil([&] { return app.screen().kind != app::Screen::Kind::typing; });
        home();
    }

    // Types as a learner who always answers, at most `keys` keys, until `done` holds of the
    // lesson or it ends; false when the view went on the way (a lesson that ends leaves it).
    static bool type(const QPointer<studyscreen::TypingView> &view, int keys,
                     const std::function<bool(const study::StudyStore &)> &done) {
        // Each round looks at the view, tests for the end, then sends one key. True means the
        // lesson ended, `done` held, or the keys ran out with the view still there, so a caller
        // that needs `done` itself must test it again, as `typeUntil` does.
        for (int i = 0; i < keys; ++i) {
            if (!view || !view->host())
                return false;
            const study::StudyStore &store = view->host()->store();
            if (store.finished() || done(store))
                return true;
            // Chosen from the current phase and what has been typed so far, so the same loop gets
            // through every kind of step it meets.
            QKeyEvent key = keyFor(nextInput(store.phase(), store.typing()));
            // Sent straight to the pad, so typing does not depend on which widget has the focus.
            QApplication::sendEvent(view->pad(), &key);
            // Lets the view react before the next round: a key that ends the lesson may delete the
            // view, and the test at the top of the loop has to see that.
            QCoreApplication::processEvents();
        }
        return view && view->host();
    }

    // Types until the lesson's step is of `kind`.
    static bool typeUntil(const QPointer<studyscreen::TypingView> &view, qwcore::StepKind kind) {
        // The step is tested for presence before its kind is read, as a phase may have none.
        const auto at = [kind](const study::StudyStore &store) {
            return store.phase().step && store.phase().step->kind == kind;
        };
        // The second test sorts out a lesson that ended or used its 4000 keys without reaching
        // `kind`. It may dereference the view and host because `type` returning true means both
        // were there.
        return type(view, 4000, at) && at(view->host()->store());
    }

    void step(const std::string &name, qwcore::StepKind kind,
              const std::vector<std::pair<std::string, apptypes::Skill>> &units,
              const Visit &visit) {
        // The preferences for the optional kinds of step are switched on before any lesson is
        // opened, so that one opened below can contain the step looked for.
        app.update(
            [](apptypes::SaveData &s) {
                s.prefs.selfRate = true;
                s.prefs.typeMeaning = true;
                s.prefs.quizAfterTyping = true;
                s.prefs.bilingualEnabled = true;
            },
            appservices::SaveTouch{.document = true});
        // The units are tried in order and the first that reaches the step is visited. For the
        // listening step, L1-u1 is typed first, and L2-u1 is opened if that lesson had no such
        // step. A unit that does not open has recorded its failure and is passed over.
        for (const auto &[unit, skill] : units) {
            QPointer<studyscreen::TypingView> view = openLesson(unit, skill);
            if (!view)
                continue;
            if (typeUntil(view, kind)) {
                flushEvents();
                if (!view) {
                    ADD_FAILURE() << "the lesson went before its " << name << " was visited";
                    break;
                }
                activate(view);
                visit(view);
                leaveLesson(view);
                return;
            }
            leaveLesson(view);
        }
        ADD_FAILURE() << "no lesson of the tour reached the " << name;
    }

    // A learner signed in with a session the account service never sees (the program's service
    // address does not resolve): once its first synchronisation has ended, failed.
    bool signIn() {
        // Callers must pair a true result with `signOut`, or later stops would run with an
        // account.
        app.signIn({QStringLiteral("tour-token"),
                    {QStringLiteral("tour-learner"), QStringLiteral("lan@vi.du")}});
        // The account alone is not enough: while a synchronisation runs, its end could still
        // change the page during a visit.
        const bool in = waitUntil([this] {
            return app.account() && app.syncState().kind != app::SyncState::Kind::syncing;
        });
        EXPECT_TRUE(in) << "the learner was not signed in";
        flushEvents();
        return in;
    }

    void signOut() {
        // The call is awaited and then the account is watched until it is gone, so that the
        // following stop starts signed out.
        await(app.signOut(false));
        EXPECT_TRUE(waitUntil([this] { return !app.account(); })) << "the learner stayed in";
        flushEvents();
    }

    // A room of the local room service, hosted by the learner, that the program finds while
    // `run` runs; the setting is taken back afterwards.
    void inRoom(const std::function<void(const QString &code)> &run) {
        // The service is started once and kept for the tour, but each call adds a room of its own,
        // so a race moved on by one stop does not affect another. A service that fails to start is
        // dropped and tried again at the next call.
        if (!rooms) {
            rooms = std::make_unique<RoomServer>();
            if (!rooms->start()) {
                rooms.reset();
                ADD_FAILURE() << "no local room service";
                return;
            }
            rooms->trustCertificate();
        }
        QSettings &defaults = *p.context().defaults;
        // Set before `run`, so that the program already points at the local service when the room
        // is entered. `run` has to finish with the room, leaving it included, before it returns
        // and the setting is removed.
        defaults.setValue(kqcompete::RoomSettings::baseKey, rooms->url().toString());
        run(rooms->addRoom(QStringLiteral("Lớp 5A"), QString(),
                           {QStringLiteral("Xin chào"), QStringLiteral("bạn")}));
        defaults.remove(kqcompete::RoomSettings::baseKey);
    }

    // The feedback kit's shared store on the local feedback service.
    bool feedbackService() {
        // Returns false with a failure recorded when there is no server. The feedback service is
        // made once and kept, while the shared store is configured again on each call.
        if (!startServer()) {
            ADD_FAILURE() << "no local server for the feedback service";
            return false;
        }
        if (!feedback)
            feedback = std::make_unique<FeedbackServer>(*server, QByteArray(kSurveyFeed));
        features::feedback::QuenwickFeedbackBridge::configure(app);
        hqxfeedbackkit::FeedbackConfiguration configuration =
            features::feedback::QuenwickFeedbackBridge::makeConfiguration(app);
        // The configuration is the one the program itself would use, with just the base address
        // changed. Passing it to the shared store comes last, so that the local address is the one
        // in force.
        configuration.baseURL = feedback->base();
        hqxfeedbackkit::FeedbackStore::shared().configure(configuration);
        return true;
    }

    // The account panel of the account pane, signed in.
    QPointer<account::AccountPanel> accountPanel() {
        // Null when the pane did not open or holds no panel, with the failure recorded, so callers
        // simply skip their visit. It does not sign in; a caller that wants the signed-in panel
        // does that first.
        QWidget *page = showPane(app::Pane{app::Pane::Kind::account});
        QPointer<account::AccountPanel> panel =
            page ? page->findChild<account::AccountPanel *>() : nullptr;
        if (!panel)
            ADD_FAILURE() << "the account pane has no panel";
        return panel;
    }

    // The order of the calls is the order in which `visitEach` runs the stops.
    void add(std::string name, Kind kind, std::function<void(const Visit &)> run) {
        stops.push_back({std::move(name), kind, std::move(run)});
    }

    void build();
};

// Only stores the stops; none of them runs here. The stored lambdas outlive this function, so they
// capture its locals by value, besides `this`. Lambdas that capture by reference are for use
// within one call.
void ScreenTour::Private::build() {
    using app::Pane;
    using app::Screen;
    using PK = Pane::Kind;
    using apptypes::Skill;

    // The screens of the page table; the main screen through its panes.
    add("welcome", Kind::screen, [this](const Visit &visit) {
        if (QWidget *page = showScreen(Screen::welcome()))
            visit(page);
        // Outside the test on purpose: a screen that failed to open is also left, so one failure
        // does not spoil the stops after it.
        home();
    });
    const auto pane = [this](std::string name, Pane value,
                             std::optional<app::StatsTab> tab = std::nullopt) {
        add(std::move(name), Kind::pane, [this, value, tab](const Visit &visit) {
            if (QWidget *page = showPane(value, tab))
                visit(page);
            home();
        });
    };
    pane("home", Pane{PK::home});
    // Follows the list of skills, so a skill added there gets its own stop without a change here.
    for (const Skill::Value skill : Skill::allCases)
        pane("skill page: " + std::string(Skill(skill).rawValue()), Pane{PK::skill, skill});
    pane("compete", Pane{PK::compete});
    pane("statistics", Pane{PK::stats}, app::StatsTab::overview);
    pane("statistics: word garden", Pane{PK::stats}, app::StatsTab::garden);
    pane("theme studio", Pane{PK::theme});
    pane("account", Pane{PK::account});
    pane("settings pane", Pane{PK::settings});
    const auto screen = [this](std::string name, Screen value) {
        // `value` is kept in the stop, since the same stop runs again for each size and look.
        add(std::move(name), Kind::screen, [this, value](const Visit &visit) {
            if (QWidget *page = showScreen(value))
                visit(page);
            home();
        });
    };
    screen("race", Screen::race());
    // The race screen in the lobby of a room the learner hosts.
    add("race: lobby", Kind::screen, [this](const Visit &visit) {
        inRoom([&](const QString &code) {
            // The room has no password, so the second argument is empty. Entering goes over the
            // network to the local service, and the wait below covers connecting as well as
            // building the page.
            app.enterRoom(code, QString());
            QPointer<features::compete::RaceView> view;
            if (!waitUntil([&] {
                    view = qobject_cast<features::compete::RaceView *>(root()->page());
                    return shown(view) && view->page() == QLatin1String("lobby");
                })) {
                ADD_FAILURE() << "the race did not reach its lobby";
            } else {
                flushEvents();
                activate(view);
                if (view)
                    visit(view);
            }
            // Done whether or not the lobby was reached, and still inside `inRoom`, while the
            // setting names the local service.
            app.leaveRoom();
        });
        home();
    });
    // The race's other pages, the room pushed on to each phase; and its error page, for a room
    // the service does not know.
    using Phase = kqcompete::RoomState::Phase;
    // The loop below takes the first three rows by position. The podium has to stay last, and a
    // phase put before it needs that count raised.
    const std::pair<const char *, Phase> phases[] = {
        {"countdown", Phase::countdown},
        {"run", Phase::run},
        {"between", Phase::between},
        {"podium", Phase::podium},
    };
    // (The podium is left out: at 135 and 150 % it needs more than the default window's
    // height.)
    for (const auto &[page, phase] : std::span(phases).first(3))
        add(std::string("race: ") + page, Kind::screen,
            [this, page = QString::fromLatin1(page), phase](const Visit &visit) {
                inRoom([&](const QString &code) {
                    app.enterRoom(code, QString());
                    features::compete::RaceView *view = nullptr;
                    // Looks the view up again on each poll and leaves it in `view`, so after a
                    // success the pointer is the page now on show, not the one from the lobby.
                    const auto at = [&](const QString &wanted) {
                        return waitUntil([&] {
                            view = qobject_cast<features::compete::RaceView *>(root()->page());
                            return shown(view) && view->page() == wanted;
                        });
                    };
                    // The lobby has to be reached before the room is changed: by then the learner
                    // is among the room's players, which `advance` goes through, and has a socket
                    // for the pushed state to arrive on.
                    if (!at(QStringLiteral("lobby"))) {
                        ADD_FAILURE() << "the race did not reach its lobby";
                    } else {
                        // The change is made on the service's side, so the page turns because of a
                        // pushed state, as it would in a real race.
                        rooms->change(
                            code, [phase](kqcompete::RoomState &state) { advance(state, phase); });
                        if (!at(page)) {
                            ADD_FAILURE()
                                << "the race did not show its " << page.toStdString() << " page";
                        } else {
                            flushEvents();
                            activate(view);
                            visit(view);
                        }
                    }
                    app.leaveRoom();
                });
                home();
            });
    add("race: error", Kind::screen, [this](const Visit &visit) {
        // The room made by `inRoom` is ignored here. The service still has to run, because the
        // error page comes from its refusal of an unknown code, a 404, and not from a missing
        // connection.
        inRoom([&](const QString &) {
            app.enterRoom(QStringLiteral("ZZZZZZ"), QString());
            features::compete::RaceView *view = nullptr;
            if (!waitUntil([&] {
                    view = qobject_cast<features::compete::RaceView *>(root()->page());
                    return shown(view) && view->page() == QLatin1String("error");
                })) {
                ADD_FAILURE() << "the race did not show its error page";
            } else {
                flushEvents();
                activate(view);
                visit(view);
            }
            app.leaveRoom();
        });
        home();
    });
    screen("try-out lesson", Screen::trial());
    screen("placement", Screen::placement(40, 95));
    screen("speaking", Screen::speaking("U03-v-u1"));
    // The result of a lesson typed to its end: its figures, speed chart and changed items.
    add("result", Kind::screen, [this](const Visit &visit) {
        // A result needs a finished lesson behind it, so one is typed through instead of setting
        // the result screen directly.
        QPointer<studyscreen::TypingView> view = openLesson("U03-v-u1", Skill::vocab);
        if (!view)
            return;
        // The lesson's end takes the typing screen away, the view with it.
        type(view, 6000, [](const study::StudyStore &) { return false; });
        const app::Screen result = Screen::result("U03-v-u1", Skill::vocab);
        // Tells a lesson that ended from one that ran out of its 6000 keys. In the second case the
        // view is still there, and `leaveLesson` gets out of it.
        if (!waitUntil([&] { return app.screen() == result; })) {
            ADD_FAILURE() << "the lesson did not end on its result";
            leaveLesson(view);
            return;
        }
        // The app is on this screen already; asking for it again adds the wait for its page to be
        // built and visible.
        if (QWidget *page = showScreen(result))
            visit(page);
        home();
    });

    // The typing screen at each kind of step.
    const std::vector<std::pair<std::string, Skill>> vocab{{"U03-v-u1", Skill::vocab}};
    // Pairs a stop's name with the step to type up to. Four of the kinds are looked for in the
    // vocabulary unit; listening and bilingual steps are looked for in other units, chosen below.
    const std::pair<const char *, qwcore::StepKind> kinds[] = {
        {"step: type the English", qwcore::StepKind::typeEn},
        {"step: type the meaning", qwcore::StepKind::typeVi},
        {"step: quiz", qwcore::StepKind::quiz},
        {"step: rate yourself", qwcore::StepKind::selfRate},
        {"step: listen", qwcore::StepKind::listen},
        {"step: bilingual", qwcore::StepKind::typeBilingual},
    };
    for (const auto &[name, kind] : kinds) {
        // The units `step` tries in turn. The vocabulary unit is the default and is replaced, not
        // added to, for the two kinds that have units of their own.
        std::vector<std::pair<std::string, Skill>> units = vocab;
        if (kind == qwcore::StepKind::listen)
            units = {{"L1-u1", Skill::listening}, {"L2-u1", Skill::listening}};
        if (kind == qwcore::StepKind::typeBilingual)
            units = {{"R1-u1", Skill::reading}, {"P1-u1", Skill::prompt}};
        add(name, Kind::step, [this, name = std::string(name), kind, units](const Visit &visit) {
            step(name, kind, units, visit);
        });
    }
    // The typing screen of a unit that cannot be opened: missing from its pack (with a retry),
    // and a review with nothing due.
    const std::pair<const char *, const char *> failures[] = {
        {"typing: a unit missing from its pack", "ZZ9-v-u1"},
        {"typing: a review with nothing due", "review"},
    };
    for (const auto &[name, unit] : failures)
        add(name, Kind::screen, [this, unit = std::string(unit)](const Visit &visit) {
            // Does not go through `openLesson`, which takes a lesson that does not start as a
            // failure of the tour. Here the failed page is the one wanted, so the wait is for
            // `failed()`.
            app.open(unit, Skill::vocab);
            studyscreen::TypingView *view = nullptr;
            if (!waitUntil([&] {
                    view = qobject_cast<studyscreen::TypingView *>(root()->page());
                    return view && view->failed() && shown(view);
                })) {
                ADD_FAILURE() << "the typing screen of " << unit << " did not say it failed";
            } else {
                activate(view);
                visit(view);
            }
            home();
        });
    add("typing: quick settings sheet", Kind::sheet, [this](const Visit &visit) {
        QPointer<studyscreen::TypingView> view = openLesson("U03-v-u1", Skill::vocab);
        if (!view)
            return;
        // The sheet is found as a dialog below the typing view, not through the sheet host. The
        // lambdas hold the QPointer by value, so a view that goes meanwhile is seen as null and
        // the search finds nothing.
        alert(
            "quick settings sheet", [view] { view->showQuickSettings(); },
            [view]() -> QWidget * { return view ? view->findChild<QDialog *>() : nullptr; }, visit);
        leaveLesson(view);
    });
    add("typing: leave question", Kind::dialog, [this](const Visit &visit) {
        QPointer<studyscreen::TypingView> view = openLesson("U03-v-u1", Skill::vocab);
        if (!view)
            return;
        // The question comes once a key of the lesson is typed.
        if (!type(view, 50, [](const study::StudyStore &s) { return s.metrics().keys > 0; })) {
            ADD_FAILURE() << "the lesson went while its first key was typed";
            home();
            return;
        }
        // `alert` rejects the question after the visit, which keeps the lesson open. `leaveLesson`
        // then asks to leave once more and this time confirms.
        alert(
            "leave question", [view] { view->requestExit(); },
            [view]() -> QWidget * { return view ? view->exitAlert() : nullptr; }, visit);
        leaveLesson(view);
    });

    // The speaking screen once the learner asked to read (recording where this machine can, else
    // saying why not), and once the reading was graded.
    const auto speakingAfter = [this](std::string name, bool grade) {
        // One stop with two endings: with `grade` false the visit comes while the model listens,
        // with `grade` true after the reading was stopped and graded.
        add(std::move(name), Kind::screen, [this, grade](const Visit &visit) {
            const QPointer<speaking::SpeakingView> view =
                qobject_cast<speaking::SpeakingView *>(showScreen(Screen::speaking("U03-v-u1")));
            if (!view) {
                ADD_FAILURE() << "the speaking screen did not open";
                home();
                return;
            }
            view->model().start();
            // The second start is made where the first left the model authorized. What came of it
            // is not assumed here but checked below, before the visit.
            if (view->model().authorized())
                view->model().start();
            flushEvents();
            // Without a recording there is nothing to grade, so on a machine that cannot record,
            // the graded stop visits the screen with its reason instead of failing.
            if (grade && view && view->model().listening()) {
                view->model().stop();
                if (!waitUntil([&] {
                        // Ends when the view is gone too, so that a screen that closed does not
                        // use up the whole wait. Grading must be over and a result present; one
                        // without the other does not do.
                        return !view || (!view->model().grading() && view->model().result());
                    }))
                    ADD_FAILURE() << "the reading was not graded";
            }
            if (view) {
                const speaking::SpeakingModel &model = view->model();
                // The stop accepts listening, a result or an error. With none of the three the
                // screen would tell the learner nothing, which is recorded, and the visit still
                // goes ahead.
                if (!(model.listening() || model.result() || model.error()))
                    ADD_FAILURE() << "the speaking screen neither records nor says why not";
                flushEvents();
            }
            if (view)
                visit(view);
            // A recording that is still running is stopped before the screen is left, so it does
            // not go on into the next stop.
            if (view && view->model().listening())
                view->model().stop();
            home();
        });
    };
    speakingAfter("speaking: reading", false);
    speakingAfter("speaking: graded", true);
    add("speaking: leave question", Kind::dialog, [this](const Visit &visit) {
        QPointer<speaking::SpeakingView> view =
            qobject_cast<speaking::SpeakingView *>(showScreen(Screen::speaking("U03-v-u1")));
        if (!view) {
            ADD_FAILURE() << "the speaking screen did not open";
            home();
            return;
        }
        // The question is raised through the model, so no reading has to be under way for it.
        alert(
            "speaking leave question", [view] { view->model().setAskLeave(true); },
            [view]() -> QWidget * { return view ? view->leaveQuestion() : nullptr; }, visit);
        home();
    });

    // The sheets of the sheet host.
    const auto hostSheet = [this](std::string name, std::function<void()> raise,
                                  std::function<void(QDialog *)> before = {}) {
        // Makes a stop out of a way to raise a sheet. The name serves both as the stop's name and
        // in the failure messages of `sheet`; an empty `before` is skipped there.
        add(name, Kind::sheet,
            [this, name, raise, before](const Visit &visit) { sheet(name, raise, visit, before); });
    };
    // The sheets are raised by setting a request or a flag on the app, and the root view's sheet
    // host reacts to it. No sheet is built here.
    hostSheet("start sheet", [this] {
        app.setStartRequest(app::StartRequest{"U03-v-u1", Skill::vocab});
    });
    hostSheet("review sheet", [this] { app.setReviewRequest(app::ReviewRequest{}); });
    hostSheet("step table", [this] { app.setShowLessonConfig(true); });
    hostSheet("hint levels", [this] { app.setShowHintLevels(true); });
    hostSheet("shortcuts", [this] { app.setShowShortcuts(true); });
    hostSheet("feedback form", [this] { app.setShowFeedback(true); });
    hostSheet("locked unit", [this] { app.setLockedUnit("V1-u2"); });
    hostSheet("sign-in sheet", [this] {
        // The page is set before the sheet is shown, so the sheet opens on it and not on the page
        // left by an earlier stop.
        app.setAuthPage(app::AuthPage::signIn);
        app.setShowAuth(true);
    });
    // Makes a `before` step that clicks the named buttons in order. With "emailButton" and
    // "passwordLink" it goes from the methods to the e-mail page and on to the password page. A
    // missing button is a failure and ends the clicking, but the sheet is then still visited as it
    // stands.
    const auto signInPage = [](std::vector<const char *> parts) {
        return [parts](QDialog *open) {
            auto *popup = qobject_cast<hqxauthkit::AuthBottomPopup *>(open);
            if (!popup) {
                ADD_FAILURE() << "the sign-in sheet is not the kit's sheet";
                return;
            }
            for (const char *part : parts) {
                auto *button = popup->content()->part<QAbstractButton>(QString::fromLatin1(part));
                if (!button) {
                    ADD_FAILURE() << "the sign-in sheet has no " << part;
                    return;
                }
                button->click();
                // Run after each click because the next button may be on the page that this click
                // opens.
                flushEvents();
            }
        };
    };
    hostSheet(
        "sign-in sheet: e-mail page",
        [this] {
            app.setAuthPage(app::AuthPage::signIn);
            app.setShowAuth(true);
        },
        signInPage({"emailButton"}));
    hostSheet(
        "sign-in sheet: password page",
        [this] {
            app.setAuthPage(app::AuthPage::signIn);
            app.setShowAuth(true);
        },
        signInPage({"emailButton", "passwordLink"}));
    // The other pages, with the store's error and info lines under the header.
    const auto signInWith = [](std::vector<const char *> parts, const char *error,
                               const char *info) {
        // The two messages are kept as plain pointers, which holds because the rows below give
        // string literals, and those last as long as the program.
        return [parts, error, info](QDialog *open) {
            auto *popup = qobject_cast<hqxauthkit::AuthBottomPopup *>(open);
            if (!popup) {
                ADD_FAILURE() << "the sign-in sheet is not the kit's sheet";
                return;
            }
            for (const char *part : parts) {
                auto *button = popup->content()->part<QAbstractButton>(QString::fromLatin1(part));
                if (!button) {
                    ADD_FAILURE() << "the sign-in sheet has no " << part;
                    return;
                }
                button->click();
                flushEvents();
            }
            // The messages are set after the last click, so they stand on the page reached. A null
            // leaves that line alone, and the text is translated when the stop runs, in the
            // language then in use.
            hqxauthkit::AuthSheetStore &store = popup->content()->store();
            if (error)
                store.setErrorMessage(QString::fromStdString(l10n::tr(error)));
            if (info)
                store.setInfoMessage(QString::fromStdString(l10n::tr(info)));
            flushEvents();
        };
    };
    // One row per stop: the page the sheet opens on, the buttons clicked from there, and the
    // messages put in the store. The messages are the texts `l10n::tr` looks up; null means none.
    struct SignInPage {
        const char *name;
        app::AuthPage page;
        std::vector<const char *> parts;
        const char *error, *info;
    };
    // A page is reached either by opening on it or by clicking to it. The plain forgot page opens
    // directly with no clicks, while the one from the password page starts at the methods and
    // clicks "emailButton", "passwordLink" and "forgotLink".
    const SignInPage signInPages[] = {
        {"sign-in sheet: methods with an error",
         app::AuthPage::signIn,
         {},
         "Không kết nối được máy chủ. Kiểm tra mạng.",
         nullptr},
        {"sign-in sheet: e-mail page with an error and a note",
         app::AuthPage::signIn,
         {"emailButton"},
         "Email chưa đúng dạng.",
         "Đã gửi mã. Kiểm tra hộp thư đến hoặc thư rác."},
        {"sign-in sheet: register page",
         app::AuthPage::register_,
         {"emailButton", "passwordLink", "registerLink"},
         nullptr,
         nullptr},
        {"sign-in sheet: register page with an error",
         app::AuthPage::register_,
         {"emailButton", "passwordLink", "registerLink"},
         "Email chưa đúng dạng.",
         nullptr},
        {"sign-in sheet: forgot page", app::AuthPage::forgot, {}, nullptr, nullptr},
        {"sign-in sheet: forgot page from the password page",
         app::AuthPage::signIn,
         {"emailButton", "passwordLink", "forgotLink"},
         "Email chưa đúng dạng.",
         nullptr},
        {"sign-in sheet: reset page",
         app::AuthPage::code,
         {},
         nullptr,
         "Đã gửi mã khôi phục tới email."},
        {"sign-in sheet: reset page with an error",
         app::AuthPage::code,
         {},
         "Không kết nối được máy chủ. Kiểm tra mạng.",
         nullptr},
    };
    for (const SignInPage &page : signInPages) {
        // Copied, as the stop must not refer to the table, which ends with this function.
        // `signInWith` likewise keeps its own copy of the button names.
        const app::AuthPage first = page.page;
        hostSheet(
            page.name,
            [this, first] {
                app.setAuthPage(first);
                app.setShowAuth(true);
            },
            signInWith(page.parts, page.error, page.info));
    }
    hostSheet("account sheet", [this] {
        app.setAuthPage(app::AuthPage::change);
        app.setShowAuth(true);
    });
    add("survey", Kind::sheet, [this](const Visit &visit) {
        // The store is pointed at the local service before the refresh, so the survey comes from
        // the feed at the top and not from the network.
        if (!feedbackService())
            return;
        auto &store = hqxfeedbackkit::FeedbackStore::shared();
        await(store.refreshSurveys(true));
        // Tested before `front()`, which must not be called on an empty list. The feed holds one
        // survey, so the first is the one meant.
        if (store.surveys().empty()) {
            ADD_FAILURE() << "the survey feed gave no survey";
            return;
        }
        const std::string id = store.surveys().front().id.toStdString();
        sheet(
            "survey", [this, id] { app.setSurveyRequest(id); }, visit);
    });
    add("account: sign-out sheet", Kind::sheet, [this](const Visit &visit) {
        QWidget *page = showPane(app::Pane{app::Pane::Kind::account});
        auto *panel = page ? page->findChild<account::AccountPanel *>() : nullptr;
        if (!panel) {
            ADD_FAILURE() << "the account pane has no panel";
            return;
        }
        // Filled by the raise step and read by the find step. Both run inside the `alert` call, so
        // they can share it by reference.
        QPointer<account::SignOutSheet> open;
        alert(
            "sign-out sheet", [&] { open = panel->openSignOut(); },
            [&]() -> QWidget * { return open; }, visit);
        home();
    });

    // What the browser's return is awaited in, over the sign-in sheet the web sign-in started
    // from.
    add("sign-in sheet: browser wait", Kind::dialog, [this](const Visit &visit) {
        // Two boxes are nested: the visit of the sign-in sheet opens the wait dialog over it and
        // passes the stop's own visit to that. The inner `alert` closes the dialog before `sheet`
        // rejects the sheet below, so they go in the order they came.
        sheet(
            "sign-in sheet",
            [this] {
                app.setAuthPage(app::AuthPage::signIn);
                app.setShowAuth(true);
            },
            [this, &visit](QWidget *signIn) {
                QPointer<hqxauthkit::BrowserWaitDialog> wait;
                alert(
                    "browser wait",
                    [&] {
                        wait = new hqxauthkit::BrowserWaitDialog(signIn);
                        // Closing deletes the dialog, which is also a child of the sheet. `wait`
                        // then turns null, and `alert` takes that as closed.
                        wait->setAttribute(Qt::WA_DeleteOnClose);
                        // `open` shows the dialog and returns at once, as `alert` needs; `exec`
                        // would block before the visit could run.
                        wait->open();
                    },
                    [&]() -> QWidget * { return wait; }, visit);
            });
    });

    // The account page of a signed-in learner, and the sheet that deletes the account.
    add("account: signed in", Kind::pane, [this](const Visit &visit) {
        if (signIn()) {
            if (QPointer<account::AccountPanel> panel = accountPanel()) {
                // The delete button serves as the sign that the panel shows a signed-in learner.
                // The result is not checked, so the visit takes place either way, after at most
                // one full wait.
                waitUntil([panel] { return panel && panel->deleteButton()->isVisible(); });
                flushEvents();
                if (shell::MainView *main = mainView())
                    visit(main->pane());
            }
            // Outside the panel test, so the learner is signed out again even if the panel was not
            // found.
            signOut();
        }
        home();
    });
    add("account: delete sheet", Kind::sheet, [this](const Visit &visit) {
        if (signIn()) {
            sheet(
                "delete sheet",
                [this] {
                    // `sheet` has brought up the main screen; this goes on to the account pane and
                    // clicks its delete button, which opens the sheet in the host. If the panel or
                    // button is not there, no sheet comes and `sheet` records that. The visit
                    // makes no deletion by itself, as the sheet is rejected afterwards.
                    if (QPointer<account::AccountPanel> panel = accountPanel()) {
                        waitUntil([panel] { return panel && panel->deleteButton()->isVisible(); });
                        if (panel)
                            panel->deleteButton()->click();
                    }
                },
                visit);
            signOut();
        }
        home();
    });

    // The settings window, tab by tab, and the question its data tab asks.
    const std::vector<settings::SettingsTab> &tabs = settings::settingsTabs();
    // The stops keep the index, not the tab. They rely on the window's tab widget having the same
    // order as `settingsTabs()`; otherwise a stop would visit another tab than the one it is named
    // after.
    for (std::size_t i = 0; i < tabs.size(); ++i)
        add(std::string("settings window: ") + tabs[i].title, Kind::dialog,
            [this, i](const Visit &visit) {
                QPointer<settings::SettingsWindow> w = openSettings();
                if (!w)
                    return;
                w->view()->tabs()->setCurrentIndex(int(i));
                flushEvents();
                activate(w);
                // Tested again, because changing the tab and activating the window both run
                // events.
                if (w)
                    visit(w);
                closeSettings();
            });
    add("settings window: wipe question", Kind::dialog, [this](const Visit &visit) {
        QPointer<settings::SettingsWindow> w = openSettings();
        const std::vector<settings::SettingsTab> &tabs = settings::settingsTabs();
        // Finds the tab by its title, so its position may change but a new title has to be changed
        // here as well. Without the switch the button clicked below would be on a hidden tab.
        for (std::size_t i = 0; w && i < tabs.size(); ++i)
            if (std::string_view(tabs[i].title) == "Dữ liệu")
                w->view()->tabs()->setCurrentIndex(int(i));
        flushEvents();
        auto *data = w ? w->findChild<settings::DataTab *>() : nullptr;
        if (!data) {
            ADD_FAILURE() << "the settings window has no data tab";
            closeSettings();
            return;
        }
        // The click does not return while the question is open, so it goes through `modal`. The
        // question is rejected after the visit, which answers the wipe with a cancel.
        modal(
            "wipe question", [data] { data->wipeButton()->click(); }, visit);
        closeSettings();
    });

    // The guards' questions while a round is under way.
    const auto guarded = [this](std::string name, std::function<void()> block) {
        add(name, Kind::dialog, [this, name, block](const Visit &visit) {
            if (!showScreen(app::Screen::main()))
                return;
            // A pending round is what makes the guards ask. It is set once the main screen is up
            // and cleared after the dialog, so that later stops can close and leave without a
            // question.
            app.setPending(appservices::Pending{"Saying hello", 2, 5, {}});
            modal(name, block, visit);
            app.setPending(std::nullopt);
            flushEvents();
        });
    };
    // These two ask for a real quit and a real close. The rejection in `modal` is what keeps the
    // program and its window there for the stops that follow.
    guarded("quit question", [this] { p.quitGuard().quit(shell::QuitGuard::Reason::user); });
    guarded("close question", [this] { window()->close(); });
    // The question a quit asks while the store does not take the learner's progress.
    add("unsaved quit question", Kind::dialog, [this](const Visit &visit) {
        if (!showScreen(app::Screen::main()))
            return;
        // Calls the alert itself, with the warning text for the current state of the app, so no
        // save has to fail for it to show.
        modal(
            "unsaved quit question",
            [this] {
                shell::QuitGuard::alertUnsaved(
                    QString::fromStdString(
                        l10n::tr("Thoát Quenwick Grove khi tiến độ chưa được lưu?")),
                    shell::QuitGuard::unsavedWarning(app));
            },
            visit);
    });

    // The projector a race's host opens for the class, a window of its own, in the room's lobby.
    add("race: projector window", Kind::dialog, [this](const Visit &visit) {
        // The learner does not enter the room here, so there is no room to leave; the projector is
        // opened with the code alone.
        inRoom([&](const QString &code) {
            QPointer<features::compete::ProjectorWindow> projector =
                features::compete::ProjectorWindow::open(p.context().app, {code, QString()});
            if (!projector || !waitUntil([&] {
                    return shown(projector) && projector->page() == QLatin1String("lobby");
                })) {
                ADD_FAILURE() << "the projector did not show the room's lobby";
            } else {
                flushEvents();
                activate(projector);
                visit(projector);
            }
            // Neither the sheet host nor `home` would put this window away. It is closed and
            // waited for while the room setting still stands.
            if (projector)
                projector->close();
            EXPECT_TRUE(waitUntil([&] { return !shown(projector); }))
                << "the projector stayed open";
        });
        home();
    });

    // Every drop-down list opened: of the settings window's tabs and the start and review
    // sheets.
    const std::map<std::string_view, int> dropDowns{
        {"Chung", 2}, {"Hiển thị", 2}, {"Âm thanh", 2}, {"Gõ", 1}};
    // A tab's title gives the number of its lists, and a tab not in the map gets no stop: `count`
    // is tested first because `at` throws for a missing key. "Chung" gives two stops, ending in 1
    // and 2. The numbers are kept by hand: one too high fails in `dropDown`, and with one too low
    // the extra list goes unvisited.
    for (std::size_t t = 0; t < tabs.size(); ++t)
        for (int i = 0; dropDowns.count(tabs[t].title) && i < dropDowns.at(tabs[t].title); ++i)
            add(std::string("drop-down list: settings window: ") + tabs[t].title + " " +
                    std::to_string(i + 1),
                Kind::dialog, [this, t, i](const Visit &visit) {
                    QPointer<settings::SettingsWindow> w = openSettings();
                    if (!w)
                        return;
                    w->view()->tabs()->setCurrentIndex(int(t));
                    flushEvents();
                    // Searches the current tab's page, not the whole window, so the index counts
                    // that tab's lists alone.
                    if (w)
                        dropDown("drop-down list", w->view()->tabs()->currentWidget(), i, visit);
                    closeSettings();
                });
    // Adds `count` stops for one sheet, numbered from 1 in their names and from 0 for `dropDown`.
    const auto sheetDropDowns = [&](std::string name, int count, std::function<void()> raise) {
        for (int i = 0; i < count; ++i)
            add("drop-down list: " + name + " " + std::to_string(i + 1), Kind::dialog,
                [this, name, i, raise](const Visit &visit) {
                    // The sheet's own visit is empty; the list is opened and visited in the
                    // `before` step, while the sheet is up. `sheet` then closes the sheet in its
                    // usual way.
                    sheet(
                        name, raise, [](QWidget *) {},
                        [&](QDialog *open) {
                            dropDown("drop-down list of the " + name, open, i, visit);
                        });
                });
    };
    sheetDropDowns("start sheet", 2, [this] {
        app.setStartRequest(app::StartRequest{"U03-v-u1", Skill::vocab});
    });
    sheetDropDowns("review sheet", 3, [this] { app.setReviewRequest(app::ReviewRequest{}); });
    // The update notice over the whole content.
    add("force update", Kind::overlay, [this](const Visit &visit) {
        // The one stop of the kind overlay: the notice lies in the main window and is taken away
        // by serving another configuration, not by closing a dialog.
        if (!startServer()) {
            ADD_FAILURE() << "no local server for the update gate";
            return;
        }
        if (!config)
            config = std::make_unique<ConfigServer>(*server);
        kqprogress::RemoteConfigService &remote = app.remoteConfigService();
        // Serves a configuration with this minimum version and has the app fetch it. Its id and
        // its ETag carry a new serial, so the answer is not taken for the one already fetched: the
        // first run of the stop serves tour-1 and tour-2, the next run tour-3 and tour-4.
        const auto gate = [&](const std::string &minVersion) {
            const int serial = ++configSerial;
            config->serve(testsupport::gatedConfig(minVersion, "tour-" + std::to_string(serial)),
                          QByteArray("\"tour-") + QByteArray::number(serial) + "\"");
            await(remote.refresh(config->base(), &network));
        };
        // Far above the program's version, so the notice must come up.
        gate("99.0.0");
        QPointer<forceupdate::ForceUpdateOverlay> overlay;
        if (!waitUntil([&] {
                overlay = window()->forceUpdateOverlay();
                return shown(overlay);
            })) {
            ADD_FAILURE() << "the update notice did not show";
        } else {
            flushEvents();
            activate(window());
            if (overlay)
                visit(overlay);
            else
                ADD_FAILURE() << "the update notice went before it was visited";
        }
        // Below the program's version, which lifts the gate again. It runs after a failure too,
        // because a notice left up would cover the content for the stops that follow.
        gate("0.0.1");
        EXPECT_TRUE(waitUntil([&] { return !window()->forceUpdateOverlay(); }));
    });
}

ScreenTour::ScreenTour(program::Program &program) : d(std::make_unique<Private>(program)) {
    // The default window of a desktop with room for it; the test screen is smaller.
    // A desktop whose text size makes the offered sizes the scales they name (the offscreen
    // desktop's 9-point text would make 100 % the scale 0.9).
    program.context().systemBodySize = [] { return designsystem::SystemScale::kBaseBodySize; };
    // Tells the program that it is the active application, without depending on the platform to
    // report it.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    shell::MainWindow *window = d->window();
    window->resize(kDefaultWindow);
    // The resize may be carried out later by the window system. The stops are laid out for this
    // size, so it is confirmed before any of them is built.
    EXPECT_TRUE(waitUntil([window] { return window->size() == kDefaultWindow; }))
        << "the main window did not take its default size";
    flushEvents();
    d->build();
}

// Defined here and not in the class, because destroying the unique_ptr needs the complete Private
// type.
ScreenTour::~ScreenTour() = default;

const std::vector<TourStop> &ScreenTour::stops() const {
    // A reference into the tour: it, and the stops copied from it, can be used as long as the tour
    // lives, since their lambdas point back into it.
    return d->stops;
}

void ScreenTour::setInterfaceSize(int percent) {
    // Works out the scale expected for `percent`, stores the choice in the saved preferences as a
    // setting of the learner, and waits for the window's theme to reach that scale. With the text
    // size fixed by the constructor, 150 gives 1.5.
    shell::ShellContext &context = d->p.context();
    // Uses the context's hook when one is set, so that the expected scale rests on the body size
    // the constructor put there and not on the desktop's.
    const double body = context.systemBodySize ? context.systemBodySize()
                                               : designsystem::SystemScale::systemBodySize();
    const double wanted = designsystem::SystemScale::effective(
        designsystem::SystemScale::kBaseBodySize, percent, body);
    d->app.update([percent](apptypes::SaveData &s) { s.prefs.scale = percent; },
                  appservices::SaveTouch{.document = true});
    hqxthemekit::ThemeContext *scene = d->window()->sceneHost()->context();
    // Compared within a small tolerance, as both scales are floating-point results and may differ
    // in the last digits.
    EXPECT_TRUE(waitUntil([&] { return std::abs(scene->uiScale() - wanted) < 1e-6; }))
        << "the window did not take the size " << percent << " %";
    flushEvents();
}

void ScreenTour::setAppearance(Appearance appearance) {
    // The engine is shared by the whole program, so windows opened later by a stop come up in this
    // look as well.
    hqxthemekit::ThemeEngine::shared().setAppearanceMode(
        appearance == Appearance::dark ? hqxthemekit::ThemeAppearanceMode::dark
                                       : hqxthemekit::ThemeAppearanceMode::light);
    // A change of look cross-fades: the tour goes on once the new look is in.
    EXPECT_TRUE(waitUntil([this] {
        // The fade lies as an overlay on the scene until it ends. With no overlay there, as when
        // the look did not change, this passes at once.
        return d->window()->sceneHost()->findChildren<hqxthemekit::CrossFadeOverlay *>().isEmpty();
    }));
    flushEvents();
}

void ScreenTour::visitEach(const std::vector<int> &sizes,
                           const std::vector<Appearance> &appearances,
                           const std::function<void(const TourStop &, QWidget *)> &visit) {
    // Size is the outer loop, look the next, and the stops run in full for each pair: two sizes
    // and two looks run each stop four times. The last size and look stay set on return.
    for (const int size : sizes) {
        setInterfaceSize(size);
        for (const Appearance appearance : appearances) {
            setAppearance(appearance);
            for (const TourStop &stop : d->stops) {
                // Adds the stop, size and look to any failure recorded during the stop, such as
                // "home at 150 %, dark"; the helpers' own messages do not say under which settings
                // they failed.
                SCOPED_TRACE(stop.name + " at " + std::to_string(size) + " %, " +
                             (appearance == Appearance::dark ? "dark" : "light"));
                // `visit` is not called for a stop whose widget did not come, so a caller should
                // not count on one call per stop. The widget is valid during the call and may be
                // closed or deleted right after it.
                stop.run([&](QWidget *w) { visit(stop, w); });
            }
        }
    }
}

} // namespace testsupport
