// The study screen over the real coordinator, the real engine and the sample units, driven by key
// presses on the pad as a learner makes them.
#include "Features/Study/TypingView.h"

#include <QAccessible>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <set>

#include "HQXThemeKit/ThemeContext.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/StudyHost/StudyHost.h"
#include "Features/Study/StudyPanels.h"
#include "Features/Study/WordGlossTypingView.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Study/CoreBridge.h"
#include "Study/Views/Pad/BilingualRows.h"
#include "Study/Views/Pad/StudyFooter.h"
#include "Study/Views/Pad/StudyPadView.h"
#include "Study/Views/Pad/TypedLine.h"
#include "support/EventLoop.h"
#include "support/InterfaceSizes.h"
#include "support/ManualTimers.h"
#include "support/ScriptedLearner.h"
#include "support/StepInView.h"

namespace {

using apptypes::Skill;
using studyscreen::StudyTopBar;
using studyscreen::TypingView;

long long turnLogRows(const QString &path) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM attempt_record", -1, &st, nullptr);
    const long long n = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// The main window's full-screen state, as a test sets it.
struct FakeWindow : studyscreen::FullScreenWindow {
    bool present = true;
    bool full = false;
    int toggles = 0;
    bool exists() const override { return present; }
    bool isFullScreen() const override { return full; }
    void toggleFullScreen() override {
        full = !full;
        ++toggles;
    }
};

// The learner's settings with every optional step on: quizzes, self-ratings, meanings.
struct AllStepsOn : appservices::SettingsStore {
    std::string overridesJSON(Skill, const std::optional<apptypes::ReviewConfig> &) override {
        return study::CoreBridge::overridesJSON(true, true, true, false, true, true, "telex", true,
                                                {}, {});
    }
};

struct TypingViewTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    double now = 1'700'000'000'000.0;
    testsupport::ManualTimers timers;
    std::shared_ptr<app::AppCoordinator> app;
    std::unique_ptr<TypingView> view;
    int opened = 0;
    bool refuseNextOpen = false;
    AllStepsOn allSteps;
    bool everyStep = false;
    // With `everyStep`: every skill on its own steps, not on the two-language exercises that
    // reading, listening and writing open on where a unit has them.
    bool ownSteps = false;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        QDir().mkpath(dataDir());
        app::AppCoordinator::Options o;
        o.dir = dataDir();
        o.defaults = defaults.get();
        o.clock = [this] { return now; };
        o.storeBusyTimeoutMs = 20;
        o.writeRetryMs = 20;
        app = app::AppCoordinator::create(o);
    }
    void TearDown() override {
        if (view)
            view->deactivate();
        view.reset();
    }

    QString dataDir() const { return dir.filePath("data"); }

    // The view as the root router makes it for the coordinator's screen.
    void show(const std::string &unit, Skill skill = Skill::vocab,
              std::shared_ptr<studyscreen::FullScreenWindow> window = nullptr) {
        view = std::make_unique<TypingView>(app, unit, skill);
        view->setOpener([this](const std::string &u, Skill s) {
            ++opened;
            if (refuseNextOpen) {
                refuseNextOpen = false;
                return std::shared_ptr<studyhost::StudyHost>();
            }
            if (everyStep && (s == Skill::vocab || ownSteps)) {
                auto roles = studyhost::StudyHost::Roles::of(app);
                roles.settings = &allSteps;
                const auto lesson = app->lesson(u, s, std::nullopt, std::nullopt, true);
                auto made = studyhost::StudyHost::create(
                    roles, u, s, std::string(s.rawValue()), *lesson, [this] { return now; },
                    timers.scheduler());
                return made ? *made : nullptr;
            }
            return app->openStudy(
                u, s, [this] { return now; }, timers.scheduler());
        });
        if (window)
            view->setFullScreenWindow(std::move(window));
        view->resize(1280, 820);
        view->show();
        view->activate();
        QCoreApplication::processEvents();
    }
    void open(const std::string &unit, Skill skill = Skill::vocab) {
        app->open(unit, skill);
        ASSERT_EQ(app->screen(), app::Screen::typing(unit, skill));
        show(unit, skill);
        ASSERT_TRUE(view->host());
    }

    study::StudyStore &store() { return view->host()->store(); }

    // Presses the key that makes `input` on the pad, 150 ms after the previous one.
    void press(const qwcore::InputEvent &input) {
        now += 150;
        int key = Qt::Key_Return;
        Qt::KeyboardModifiers mods;
        QString text = QStringLiteral("\r");
        if (input.type == qwcore::InputEvent::Type::char_) {
            text = QString::fromStdString(input.text);
            const QChar c = text.front().toLower();
            key = text == QStringLiteral(" ")                ? Qt::Key_Space
                  : text.size() == 1 && c >= 'a' && c <= 'z' ? Qt::Key_A + (c.unicode() - 'a')
                                                             : Qt::Key_unknown;
        } else if (input.type == qwcore::InputEvent::Type::shortcut) {
            const bool choose = input.shortcut.type == qwcore::ShortcutCmd::Type::choose;
            key = choose ? Qt::Key_0 + input.shortcut.value : Qt::Key_Return;
            mods = choose ? Qt::NoModifier : Qt::ShiftModifier;
            text = choose ? QString::number(input.shortcut.value) : QStringLiteral("\r");
        }
        QKeyEvent event(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(view->pad(), &event);
        timers.fireAll();
    }
    void step() { press(testsupport::nextInput(store().phase(), store().typing())); }
    void typeAll() {
        for (int i = 0; i < 5000 && view->host() && !store().finished(); ++i)
            step();
        ASSERT_TRUE(store().finished());
    }
    void escape() {
        QTest::keyClick(view->pad(), Qt::Key_Escape);
        timers.fireAll();
    }
    // Runs until the step of `kind` is on the pad.
    bool stepUntil(qwcore::StepKind kind) {
        for (int i = 0; i < 3000 && !store().finished(); ++i) {
            if (store().phase().step && store().phase().step->kind == kind)
                return true;
            step();
        }
        return false;
    }
};

TEST_F(TypingViewTest, AWholeLessonTypedOnTheScreenEndsOnTheResultScreenAndIsStored) {
    open("U03-v-u1");
    typeAll();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return app->screen() == app::Screen::result("U03-v-u1", Skill::vocab); }));
    ASSERT_TRUE(app->flush());
    ASSERT_EQ(app->save().progress.history.size(), 1u);
    EXPECT_TRUE(app->save().progress.history[0].done);
    EXPECT_GT(view->host()->recordCount(), 0);
    EXPECT_EQ(turnLogRows(QDir(dataDir()).filePath("vocab.sqlite")), view->host()->recordCount());
    // The round closes once: leaving the finished screen adds nothing.
    view->deactivate();
    EXPECT_EQ(app->save().progress.history.size(), 1u);
    EXPECT_EQ(opened, 1);
}

TEST_F(TypingViewTest, EscapeLeavesAtOnceBeforeTheFirstKeyAndAsksAfterOne) {
    open("U03-v-u1");
    ASSERT_EQ(store().metrics().keys, 0);
    escape();
    EXPECT_FALSE(view->exitAlert());
    EXPECT_EQ(app->screen(), app::Screen::main());

    open("U03-v-u1");
    while (store().metrics().keys == 0)
        step();
    const qwcore::TypingDelta typed = store().typing();
    escape();
    QMessageBox *alert = view->exitAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(view->confirmingExit());
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Thoát bài đang làm dở?"));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("Tiến độ các cụm bạn đã gõ sẽ được tự động lưu lại."));
    QAbstractButton *stay = nullptr, *leave = nullptr;
    for (QAbstractButton *b : alert->buttons()) {
        if (b->text() == QStringLiteral("Tiếp tục làm"))
            stay = b;
        if (b->text() == QStringLiteral("Thoát bài"))
            leave = b;
    }
    ASSERT_TRUE(stay && leave);
    EXPECT_EQ(alert->buttonRole(stay), QMessageBox::RejectRole);
    EXPECT_EQ(alert->buttonRole(leave), QMessageBox::DestructiveRole);
    stay->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->confirmingExit());
    EXPECT_EQ(store().typing(), typed); // exactly as it was
    EXPECT_FALSE(store().finished());
    EXPECT_EQ(app->screen(), app::Screen::typing("U03-v-u1", Skill::vocab));

    // The top bar's exit asks the same question; this time the learner leaves.
    view->topBar()->exitButton()->click();
    ASSERT_TRUE(view->exitAlert());
    for (QAbstractButton *b : view->exitAlert()->buttons())
        if (b->text() == QStringLiteral("Thoát bài"))
            b->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->host()->closed());
    EXPECT_EQ(app->screen(), app::Screen::main());
}

TEST_F(TypingViewTest, LeavingHalfWayStoresThePartialRoundOnce) {
    open("U03-v-u1");
    for (int i = 0; i < 5000 && store().metrics().activeMs < 12'000 && !store().finished(); ++i)
        step();
    ASSERT_FALSE(store().finished());
    const auto host = view->host();
    ASSERT_GT(host->recordCount(), 0);
    view->requestExit();
    ASSERT_TRUE(view->exitAlert());
    for (QAbstractButton *b : view->exitAlert()->buttons())
        if (b->text() == QStringLiteral("Thoát bài"))
            b->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->screen(), app::Screen::main());
    // The router then drops the view: its close guard finds the round already closed.
    view->deactivate();
    view.reset();
    ASSERT_TRUE(app->flush());
    ASSERT_EQ(app->save().progress.history.size(), 1u);
    EXPECT_FALSE(app->save().progress.history[0].done);
    EXPECT_EQ(turnLogRows(QDir(dataDir()).filePath("vocab.sqlite")), host->recordCount());
}

TEST_F(TypingViewTest, AUnitThatCannotBeOpenedSaysWhyAndOffersTheWayBack) {
    struct Case {
        const char *name;
        std::string unit;
        QString message;
        bool retry;
    } cases[] = {
        {"nothing due for review", "review", QStringLiteral("Chưa có cụm nào tới hạn ôn."), false},
        {"a unit missing from its pack", "ZZ9-v-u1",
         QStringLiteral("Gói nội dung thiếu unit ZZ9-v-u1."), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<FakeWindow>();
        app->update([](apptypes::SaveData &s) { s.prefs.autoFullscreen = true; });
        app->open(c.unit, Skill::vocab);
        show(c.unit, Skill::vocab, window);
        EXPECT_FALSE(view->host());
        EXPECT_TRUE(view->failed());
        EXPECT_EQ(view->failureTitle(), QStringLiteral("Không mở được bài học"));
        EXPECT_EQ(view->failureMessage(), c.message);
        EXPECT_EQ(view->retryButton() != nullptr, c.retry);
        EXPECT_EQ(window->toggles, 0); // no full screen for a failure
        view->homeButton()->click();
        EXPECT_EQ(app->screen(), app::Screen::main());
        view->deactivate();
        view.reset();
    }
}

// "Thử lại" asks the coordinator to open the unit again. When it shows the very screen already
// on, the router keeps this view: the view opens the lesson itself instead of staying empty.
TEST_F(TypingViewTest, RetryOnTheSameScreenOpensTheLessonAgain) {
    refuseNextOpen = true;
    app->open("U03-v-u1", Skill::vocab);
    show("U03-v-u1");
    ASSERT_TRUE(view->failed());
    ASSERT_TRUE(view->retryButton());
    view->retryButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->screen(), app::Screen::typing("U03-v-u1", Skill::vocab));
    EXPECT_EQ(opened, 2);
    ASSERT_TRUE(view->host());
    EXPECT_FALSE(view->failed());
    EXPECT_TRUE(view->pad());
    // A later appearance keeps its host.
    const auto host = view->host();
    view->activate();
    EXPECT_EQ(view->host(), host);
    EXPECT_EQ(opened, 2);
}

TEST_F(TypingViewTest, FullScreenFollowsThePreferenceAndRestoresTheWindow) {
    app->update([](apptypes::SaveData &s) { s.prefs.autoFullscreen = true; });
    app->open("U03-v-u1", Skill::vocab);

    auto normal = std::make_shared<FakeWindow>();
    show("U03-v-u1", Skill::vocab, normal);
    EXPECT_TRUE(normal->full);
    EXPECT_TRUE(view->enteredFullscreen());
    view->deactivate();
    EXPECT_FALSE(normal->full);
    view.reset();

    auto already = std::make_shared<FakeWindow>();
    already->full = true;
    show("U03-v-u1", Skill::vocab, already);
    EXPECT_FALSE(view->enteredFullscreen());
    view->deactivate();
    EXPECT_TRUE(already->full);
    EXPECT_EQ(already->toggles, 0);
    view.reset();

    // The learner left full screen on their own: the window stays as it is.
    auto left = std::make_shared<FakeWindow>();
    show("U03-v-u1", Skill::vocab, left);
    left->full = false;
    view->deactivate();
    EXPECT_EQ(left->toggles, 1);
    view.reset();

    app->update([](apptypes::SaveData &s) { s.prefs.autoFullscreen = false; });
    auto off = std::make_shared<FakeWindow>();
    show("U03-v-u1", Skill::vocab, off);
    EXPECT_EQ(off->toggles, 0);
}

TEST_F(TypingViewTest, TheBandsFollowTheSession) {
    open("U03-v-u1");
    const std::uint32_t count = store().phase().itemCount;
    ASSERT_GT(count, 0u);
    EXPECT_EQ(view->progressBar()->positionText(), QStringLiteral("1/%1").arg(count));
    EXPECT_EQ(view->progressBar()->filled(), 0);
    EXPECT_EQ(view->topBar()->title(), QString::fromStdString(Skill(Skill::vocab).title() + " · " +
                                                              app->unitTitle("U03-v-u1")));
    EXPECT_TRUE(view->topBar()->hintBadge().startsWith(QStringLiteral("Gợi ý ")));
    // The painted capsules are read as the texts they show.
    for (const char *name : {"hintBadge", "roundBadge"}) {
        SCOPED_TRACE(name);
        auto *capsule = view->topBar()->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(capsule, nullptr);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(capsule);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), QAccessible::StaticText);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(
                  view->topBar()->findChild<QWidget *>(QStringLiteral("hintBadge")))
                  ->text(QAccessible::Name),
              view->topBar()->hintBadge());
    EXPECT_TRUE(view->progressBar()->speedText().endsWith(QStringLiteral("%")));
    ASSERT_TRUE(view->progressBar()->ring());
    EXPECT_EQ(view->progressBar()->ring()->level(), 1); // an unseen item
    typeAll();
    EXPECT_EQ(view->progressBar()->positionText(), QStringLiteral("%1/%1").arg(count));
    EXPECT_EQ(view->progressBar()->filled(), view->progressBar()->total());

    // A preference the bands depend on rebuilds them in place.
    open("U03-v-u1");
    app->update([](apptypes::SaveData &s) { s.prefs.showMasteryTree = false; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->progressBar()->ring());
}

// Keys that are all wrong measure no speed, however long they were typed: the live line shows it
// as not measured, as the result screen and the statistics do, beside the accuracy of 0.
TEST_F(TypingViewTest, WrongKeysAloneShowTheSpeedAsNotMeasured) {
    open("U03-v-u1");
    ASSERT_TRUE(stepUntil(qwcore::StepKind::typeEn));
    for (int round = 0; round < 3; ++round)
        for (const QChar c : QStringLiteral("ñé€你好123!?"))
            press(qwcore::InputEvent::character(QString(c).toStdString()));
    const qwcore::MetricsSnapshot &m = store().metrics();
    ASSERT_GT(m.activeMs, 0.03 * 60000) << "typed long enough to measure a speed";
    ASSERT_EQ(m.ok, 0);
    EXPECT_EQ(m.wpm, 0);
    EXPECT_EQ(view->progressBar()->speedText(), QStringLiteral("— WPM · %1%").arg(m.acc));
}

// The lesson's title takes the room the top bar's badges and buttons leave: whole in the default
// window at every interface size, ending in "…" in the narrowest window at 150 %, never cut at
// the edge of its room.
TEST_F(TypingViewTest, TheTopBarTitleEndsInAnEllipsisRatherThanAtItsEdge) {
    open("U03-v-u1");
    const StudyTopBar *bar = view->topBar();
    const auto shownWhole = [bar] {
        const QLabel *label = bar->titleLabel();
        return QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width();
    };
    testsupport::atEveryInterfaceSize(view.get(), [&](double) {
        EXPECT_EQ(bar->shownTitle(), bar->title());
        EXPECT_TRUE(shownWhole());
    });
    view->setFixedSize(960, 615);
    testsupport::settleLayouts();
    EXPECT_TRUE(bar->shownTitle().endsWith(QChar(0x2026))) << bar->shownTitle().toStdString();
    EXPECT_TRUE(bar->title().startsWith(bar->shownTitle().chopped(1)));
    EXPECT_TRUE(shownWhole());
    EXPECT_EQ(bar->titleLabel()->accessibleName(), bar->title());
}

// The English under a Vietnamese step, and the meaning under an English one, start where the
// first typed cell does, also when the screen's row holds the plain typed line.
TEST_F(TypingViewTest, TheLinesUnderTheTypedTextStartAtItsFirstCell) {
    open("U03-v-u1");
    std::set<qwcore::StepKind> seen;
    for (int i = 0; i < 5000 && !store().finished(); ++i) {
        const auto &phase = store().phase();
        const studyviews::StepBody *body = view->pad()->body();
        const auto *line = body->findChild<studyviews::CellLineView *>();
        QLabel *prompt = nullptr;
        for (QLabel *l : body->findChildren<QLabel *>())
            if (l->isVisible() && !body->promptText().isEmpty() && l->text() == body->promptText())
                prompt = l;
        if (phase.step && line && line->isVisible() && prompt && !line->cells().empty() &&
            seen.insert(phase.step->kind).second) {
            SCOPED_TRACE(int(phase.step->kind));
            const int cell = line->mapTo(view.get(), line->cellRect(0).topLeft().toPoint()).x();
            const int text = prompt->mapTo(view.get(), prompt->contentsRect().topLeft()).x();
            EXPECT_NEAR(text, cell, 1);
        }
        step();
    }
    EXPECT_TRUE(seen.count(qwcore::StepKind::typeVi)) << "no Vietnamese step with its prompt";
}

TEST_F(TypingViewTest, GlossesAndPicturesAreLookedUpOncePerItem) {
    app->open("U03-v-u1", Skill::vocab);
    view = std::make_unique<TypingView>(app, "U03-v-u1", Skill::vocab);
    int pictureCalls = 0;
    view->setImageSource([&pictureCalls](const std::string &) {
        ++pictureCalls;
        return QImage();
    });
    view->setOpener([this](const std::string &u, Skill s) {
        return app->openStudy(
            u, s, [this] { return now; }, timers.scheduler());
    });
    view->resize(1280, 820);
    view->show();
    view->activate();
    bool sawGlosses = false;
    for (int i = 0; i < 5000 && !store().finished(); ++i) {
        step();
        if (auto *row = view->findChild<studyscreen::StudyTypedRow *>())
            sawGlosses = sawGlosses || row->glossView();
    }
    ASSERT_TRUE(store().finished());
    const auto items = static_cast<int>(view->host()->segs().size());
    EXPECT_TRUE(sawGlosses);
    EXPECT_GT(view->content()->glossLookups(), 0);
    EXPECT_LE(view->content()->glossLookups(), items);
    EXPECT_LE(pictureCalls, items);
    EXPECT_EQ(pictureCalls, view->content()->imageLookups());
}

TEST_F(TypingViewTest, TheGlossViewShakesOnAWrongKeyUnlessMotionIsReduced) {
    open("U03-g-u1", Skill::grammar);
    studyscreen::StudyTypedRow *row = nullptr;
    for (int i = 0; i < 500 && !store().finished(); ++i) {
        row = view->findChild<studyscreen::StudyTypedRow *>();
        if (row && row->glossView() && !store().typing().nextKey.empty())
            break;
        step();
    }
    ASSERT_TRUE(row && row->glossView());
    const auto shakes = store().feedback().shakeNonce;
    // The desktop's setting, as the main window's context carries it.
    auto *context = new hqxthemekit::ThemeContext(view.get());
    context->attach(view.get());
    context->setReduceMotion(true);
    press(qwcore::InputEvent::character("#"));
    ASSERT_GT(store().feedback().shakeNonce, shakes);
    EXPECT_FALSE(row->shaking());
    EXPECT_FALSE(row->glossView()->graphicsEffect());

    context->setReduceMotion(false);
    press(qwcore::InputEvent::character("#"));
    EXPECT_TRUE(row->shaking());
}

// Steps until a typed row of the wanted kind has its cursor at `cursor`, then types a wrong key.
bool reachWrongKeyOn(TypingViewTest &t, bool glosses, std::uint32_t cursor) {
    for (int i = 0; i < 3000 && !t.store().finished(); ++i) {
        auto *row = t.view->findChild<studyscreen::StudyTypedRow *>();
        const bool kind =
            row && (glosses ? row->glossView() != nullptr : row->plainLine() != nullptr);
        if (kind && t.store().typing().cursor >= cursor) {
            t.press(qwcore::InputEvent::character("#"));
            return true;
        }
        t.step();
    }
    return false;
}

// A wrong key on a plain typed line (a step without word glosses).
bool reachWrongKey(TypingViewTest &t) {
    return reachWrongKeyOn(t, false, 3);
}

// A wrong key inside the word-gloss view.
bool reachWrongKeyInGlosses(TypingViewTest &t) {
    return reachWrongKeyOn(t, true, 6);
}

// The screen as a learner sees it, over the themed background; the pictures are written to
// QW_SCREENSHOT_DIR when it is set.
// In the default window at every interface size the side panel's listen buttons stand under the
// picture box, the step is not squeezed under the keyboard, and what does not fit scrolls.
TEST_F(TypingViewTest, TheSidePanelAndTheKeyboardHoldTogetherAtEveryScale) {
    open("U03-v-u1");
    ASSERT_TRUE(stepUntil(qwcore::StepKind::typeEn));
    testsupport::atEveryInterfaceSize(view.get(), [this](double) {
        auto *side = view->findChild<studyscreen::StudySide *>();
        ASSERT_NE(side, nullptr);
        QWidget *box = side->visualView();
        ASSERT_NE(box, nullptr) << "a vocabulary step shows its picture or the empty frame";
        ASSERT_TRUE(side->enButton()->isVisible());
        const auto top = [this](QWidget *w) { return w->mapTo(view.get(), QPoint()).y(); };
        EXPECT_GE(top(side->enButton()), top(box) + box->height());
        if (side->slowButton()->isVisible()) {
            EXPECT_GE(top(side->slowButton()), top(box) + box->height());
        }
        auto *keyboard = view->pad()->keyboard();
        ASSERT_NE(keyboard, nullptr);
        // What of the side panel shows ends above the keyboard: the step scrolls under its own
        // edge, not under the keys.
        QWidget *stepView = view->pad()->stepScroll()->viewport();
        EXPECT_GE(top(keyboard),
                  std::min(top(side) + side->height(), top(stepView) + stepView->height()));
        EXPECT_EQ(keyboard->height(), keyboard->sizeHint().height()) << "the keyboard is whole";
    });
}

// In the default window at every interface size the typed line and the whole keyboard, with the
// key to press next, are in view without scrolling: the step scrolls above the keyboard when it
// must, its typed row kept in sight.
TEST_F(TypingViewTest, TheTypedLineAndTheWholeKeyboardStayInViewAtEveryScale) {
    const struct {
        const char *name;
        std::string unit;
        Skill skill;
        qwcore::StepKind kind;
    } cases[] = {
        {"vocabulary with its picture frame", "U03-v-u1", Skill::vocab, qwcore::StepKind::typeEn},
        {"grammar with its rule card and glosses", "U03-g-u1", Skill::grammar,
         qwcore::StepKind::typeEn},
        {"writing in two languages", "U03-w-u1", Skill::writing, qwcore::StepKind::typeBilingual},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.unit, c.skill);
        ASSERT_TRUE(stepUntil(c.kind));
        testsupport::atEveryInterfaceSize(view.get(), [&](double) {
            studyviews::StudyPadView *pad = view->pad();
            QScrollArea *scroll = pad->stepScroll();
            QWidget *line = c.kind == qwcore::StepKind::typeBilingual
                                ? pad->body()->findChild<studyviews::BilingualRows *>()
                                : pad->body()->typedRow();
            ASSERT_NE(line, nullptr);
            // The whole line; where a long sentence with its notes is taller than the room, the
            // word being typed.
            QRect part = line->rect();
            if (line->height() > scroll->viewport()->height())
                part = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            ASSERT_TRUE(part.isValid());
            const QRect shown(line->mapTo(scroll->viewport(), part.topLeft()), part.size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
                << "the typed line at " << shown.top() << ".." << shown.bottom()
                << " of a viewport " << scroll->viewport()->height() << " high";

            auto *keyboard = qobject_cast<studyviews::KeyboardView *>(pad->keyboard());
            ASSERT_NE(keyboard, nullptr);
            ASSERT_TRUE(keyboard->highlighted()) << "a key to press next";
            const QRectF cap = keyboard->caps()[*keyboard->highlighted()].rect;
            // Above the footer, inside the screen.
            const QRect room(QPoint(),
                             QSize(view->width(), pad->footer()->mapTo(view.get(), QPoint()).y()));
            const QRect board(keyboard->mapTo(view.get(), QPoint()), keyboard->size());
            EXPECT_TRUE(room.contains(board)) << "the keyboard at " << board.top() << ".."
                                              << board.bottom() << " of " << room.bottom();
            EXPECT_TRUE(QRectF(keyboard->rect()).contains(cap)) << "the next key is drawn whole";
            EXPECT_GE(keyboard->height(), keyboard->sizeHint().height()) << "the keyboard is whole";
            EXPECT_GE(keyboard->keyScale(), 1.0) << "keys no smaller than at 100 %";
        });
        view->deactivate();
        view.reset();
    }
}

constexpr const char *kKindNames[] = {"listen",        "typeEn", "typeVi",
                                      "typeBilingual", "quiz",   "selfRate"};

// The pixel size a part of the step draws its text at: a label's, a painted line's cells', a gloss
// column's word's; 0 for a part without text.
double textPixels(const QWidget *w) {
    QFont font;
    if (auto *line = qobject_cast<const studyviews::CellLineView *>(w))
        font = line->cellFont();
    else if (auto *column = qobject_cast<const studyscreen::GlossColumnView *>(w))
        font = column->wordFont();
    else if (auto *label = qobject_cast<const QLabel *>(w); label && !label->text().isEmpty())
        font = label->font();
    else if (auto *button = qobject_cast<const QAbstractButton *>(w);
             button && !button->text().isEmpty())
        font = button->font();
    else
        return 0;
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

// The size of the target as the typed row draws it: its words', or its plain line's.
double targetPixels(const QWidget *row) {
    if (auto *typed = qobject_cast<const studyscreen::StudyTypedRow *>(row)) {
        if (typed->glossView() && !typed->glossView()->columns().empty())
            return textPixels(typed->glossView()->columns().front());
        if (typed->plainLine())
            return textPixels(typed->plainLine());
    }
    return textPixels(row);
}

// On every step of every phrase of a unit of each kind of step, in the default window at 100,
// 135 and 150 %: the step's texts draw at the chosen size, never smaller than at a smaller one;
// the target, its pronunciation and its meaning keep one size through the lesson; every part of
// the step is whole in view or, where the step scrolls, the line being typed is in view and every
// part within the scroll's reach; and the typed row lays every word out whole. The quiz, the
// self-rating and the listen step give the keyboard's room up and show whole.
TEST_F(TypingViewTest, EveryStepOfEveryPhraseReadsAtTheChosenSize) {
    using qwcore::StepKind;
    struct Case {
        std::string unit;
        Skill skill;
        bool ownSteps;
    } cases[] = {{"U03-v-u1", Skill::vocab, false},
                 {"U03-g-u1", Skill::grammar, false},
                 {"U03-w-u1", Skill::writing, false},
                 {"U03-r-u1", Skill::reading, true},
                 {"U03-l-u1", Skill::listening, true}};
    everyStep = true; // quizzes, self-ratings and the Vietnamese step too
    std::set<std::string> seen;
    std::vector<std::string> faults;
    for (const Case &c : cases) {
        ownSteps = c.ownSteps;
        open(c.unit, c.skill);
        auto *context = new hqxthemekit::ThemeContext(view.get());
        context->attach(view.get());
        view->setFixedSize(1200, 735); // the default window less its menu bar
        // The sizes each line the learner reads is drawn at over the lesson, by kind of step and
        // interface size.
        std::map<std::string, std::set<double>> lines;
        // Each step is looked at as it starts, half typed and typed through.
        std::string looked;
        bool upwards = true;
        std::set<std::string> skipped;
        for (int i = 0; i < 3000 && !store().finished(); ++i) {
            const qwcore::PhaseState &phase = store().phase();
            const qwcore::TypingDelta &typing = store().typing();
            // Every other phrase's first typing is skipped, so that it is typed again.
            const bool skip = phase.step && qwcore::isTyping(phase.step->kind) &&
                              !phase.step->inserted && phase.itemIndex % 2 == 0 &&
                              typing.cursor == 0 && skipped.insert(phase.itemRef).second;
            const int typed = typing.done ? 2 : typing.cursor * 2 >= typing.cells.size() ? 1 : 0;
            const std::string state =
                std::to_string(phase.itemIndex) + "/" + std::to_string(phase.stepIndex) + "/" +
                std::to_string(phase.inWrongClear) + "/" + std::to_string(typed) + "/" +
                std::to_string(phase.step && phase.step->inserted) + "/" +
                std::to_string(phase.quiz && phase.quiz->chosen);
            const auto next = [&] {
                if (skip)
                    press(qwcore::InputEvent::command({qwcore::ShortcutCmd::Type::skip, 0}));
                else
                    step();
            };
            if (!phase.step || state == looked) {
                next();
                continue;
            }
            looked = state;
            const StepKind kind = phase.step->kind;
            const bool answered = phase.quiz && phase.quiz->chosen;
            const std::string what = std::string(c.skill.rawValue()) + " " + kKindNames[int(kind)] +
                                     (answered ? " answered" : "") +
                                     (phase.step->inserted ? " again" : "");
            seen.insert(what);
            // The sizes from the smallest up, or from the largest down (each checked against
            // the smaller ones all the same).
            std::vector<double> sizes{1.0, 1.35, 1.5};
            if (!upwards)
                std::reverse(sizes.begin(), sizes.end());
            upwards = !upwards;
            std::map<double, std::map<const QWidget *, double>> fontsAt;
            for (const double k : sizes) {
                context->setUiScale(k);
                testsupport::settleLayouts();
                const std::string where = c.unit + (c.ownSteps ? " (own steps) " : " ") + what +
                                          " of " + phase.itemRef + ", turn " + std::to_string(i) +
                                          ", at " + std::to_string(int(k * 100 + 0.5)) + " %: ";
                studyviews::StudyPadView *pad = view->pad();
                const studyviews::StepBody *body = pad->body();
                for (const std::string &fault : testsupport::stepNotInView(pad))
                    faults.push_back(where + fault);
                if (!qwcore::isTyping(kind))
                    for (const std::string &fault : testsupport::stepPartsOutOfView(pad))
                        faults.push_back(where + "not whole: " + fault);
                for (QWidget *w : testsupport::stepParts(pad))
                    if (const double px = textPixels(w); px > 0 && w->isVisible())
                        fontsAt[k][w] = px;
                const std::string at = std::string(kKindNames[int(kind)]) + " at " +
                                       std::to_string(int(k * 100 + 0.5)) + " %: ";
                if (QWidget *row = body->typedRow())
                    lines[at + "target"].insert(targetPixels(row));
                if (auto *rows = body->findChild<studyviews::BilingualRows *>();
                    rows && rows->rowCount() > 0)
                    lines[at + "rows"].insert(textPixels(rows->row(0)));
                if (!body->ipaText().isEmpty())
                    lines[at + "pronunciation"].insert(textPixels(body->ipaLabel()));
                if (!body->promptText().isEmpty())
                    lines[at + "meaning"].insert(textPixels(body->promptLabel()));
                // Every word of the typed row laid out whole in it.
                if (auto *typed = qobject_cast<studyscreen::StudyTypedRow *>(body->typedRow());
                    typed && typed->glossView())
                    for (const studyscreen::GlossColumnView *column :
                         typed->glossView()->columns()) {
                        const auto inside = testsupport::insideParents(column, typed->glossView());
                        if (!column->isVisible() || column->size() != column->sizeHint() || !inside)
                            faults.push_back(where + "the typed row's " +
                                             column->objectName().toStdString() + " is not whole" +
                                             (inside ? "" : ": " + std::string(inside.message())));
                    }
            }
            // No text of the step smaller than at a smaller size.
            for (auto larger = std::next(fontsAt.begin()); larger != fontsAt.end(); ++larger)
                for (const auto &[w, px] : larger->second)
                    if (const double before = std::prev(larger)->second[w]; px < before)
                        faults.push_back(what + " of " + phase.itemRef + ", turn " +
                                         std::to_string(i) + ": " + w->metaObject()->className() +
                                         " '" + testsupport::textOf(w).toStdString() + "' at " +
                                         std::to_string(px) + " px at " +
                                         std::to_string(larger->first) + ", smaller than the " +
                                         std::to_string(before) + " px at " +
                                         std::to_string(std::prev(larger)->first));
            next();
        }
        if (!store().finished())
            faults.push_back(c.unit + ": the lesson did not end");
        for (const auto &[line, sizes] : lines)
            if (sizes.size() != 1) {
                std::string all;
                for (const double px : sizes)
                    all += " " + std::to_string(px);
                faults.push_back(c.unit + ": " + line + " drawn at" + all + " px over the lesson");
            }
        view->deactivate();
        view.reset();
    }
    // Told whole up to a point: one fault tends to repeat on every step after it.
    for (size_t i = 0; i < std::min<size_t>(faults.size(), 4000); ++i)
        ADD_FAILURE() << faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults in all";
    for (const char *kind :
         {"vocab typeEn", "vocab typeEn again", "vocab typeVi", "vocab quiz", "vocab quiz answered",
          "vocab selfRate", "grammar typeEn", "grammar typeEn again", "grammar quiz answered",
          "writing typeBilingual", "reading typeEn", "listening listen", "listening typeEn"})
        EXPECT_TRUE(seen.count(kind)) << "no " << kind << " step";
}

TEST_F(TypingViewTest, ScreensRenderEveryKindOfStep) {
    using qwcore::StepKind;
    struct Case {
        const char *name;
        std::string unit;
        Skill skill;
        std::function<bool(TypingViewTest &)> reach;
    } cases[] = {
        {"typing", "U03-v-u1", Skill::vocab,
         [](TypingViewTest &t) {
             if (!t.stepUntil(StepKind::typeEn))
                 return false;
             for (int i = 0; i < 3; ++i)
                 t.step();
             return true;
         }},
        {"quiz", "U03-v-u1", Skill::vocab,
         [](TypingViewTest &t) { return t.stepUntil(StepKind::quiz); }},
        {"self-rating", "U03-v-u1", Skill::vocab,
         [](TypingViewTest &t) { return t.stepUntil(StepKind::selfRate); }},
        {"bilingual", "U03-w-u1", Skill::writing,
         [](TypingViewTest &t) {
             if (!t.stepUntil(StepKind::typeBilingual))
                 return false;
             for (int i = 0; i < 4; ++i)
                 t.step();
             return true;
         }},
        {"wrong-key", "U03-v-u1", Skill::vocab, reachWrongKey},
        {"wrong-key-dark", "U03-v-u1", Skill::vocab, reachWrongKey},
        {"wrong-key-glosses", "U03-g-u1", Skill::grammar, reachWrongKeyInGlosses},
        {"wrong-key-glosses-dark", "U03-g-u1", Skill::grammar, reachWrongKeyInGlosses},
        {"word-glosses", "U03-g-u1", Skill::grammar,
         [](TypingViewTest &t) {
             for (int i = 0; i < 3000 && !t.store().finished(); ++i) {
                 auto *row = t.view->findChild<studyscreen::StudyTypedRow *>();
                 if (row && row->glossView() && t.store().typing().cursor >= 6)
                     return true;
                 t.step();
             }
             return false;
         }},
    };
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    everyStep = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app->open(c.unit, c.skill);
        show(c.unit, c.skill);
        ASSERT_TRUE(view->host());
        ASSERT_TRUE(c.reach(*this));
        QWidget window;
        if (QString::fromLatin1(c.name).endsWith(QLatin1String("-dark"))) {
            auto *dark = new hqxthemekit::ThemeContext(&window);
            dark->setTheme(
                hqxthemekit::AppThemeDefinition::classicFallback().resolved(true, std::nullopt));
            dark->attach(&window);
        }
        auto *grid = new QGridLayout(&window);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(new hqxthemekit::ThemedBackgroundLayer(nullptr, false), 0, 0);
        view->setParent(&window);
        grid->addWidget(view.get(), 0, 0);
        window.resize(1280, 820);
        window.show();
        QCoreApplication::processEvents();
        const QPixmap shot = window.grab();
        EXPECT_EQ(shot.size(), QSize(1280, 820));
        EXPECT_FALSE(shot.toImage().isNull());
        if (!out.isEmpty())
            shot.save(QDir(out).filePath(QStringLiteral("study-%1.png").arg(c.name)));
        view->deactivate();
        grid->removeWidget(view.get());
        view.reset();
    }
}

} // namespace
