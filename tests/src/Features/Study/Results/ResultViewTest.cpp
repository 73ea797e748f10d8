// The result screen over the real coordinator after a sample lesson typed on the study screen:
// the round's numbers and chart, the quick fix by Alt+digit and by its buttons, the actions, the
// share text and the rating step; screenshots light and dark when QW_SCREENSHOT_DIR is set.
#include "Features/Study/Results/ResultView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "App/Coordinator/AppCoordinator.h"
#include "App/StudyHost/StudyHost.h"
#include "Features/Study/Results/ResultCards.h"
#include "Features/Study/Results/ResultInputsFrom.h"
#include "Features/Study/Results/ReviewPromptPolicy.h"
#include "Features/Study/Results/SpeedChart.h"
#include "Features/Study/TypingView.h"
#include "HQXThemeKit/ThemeContext.h"
#include "support/EventLoop.h"
#include "support/ManualTimers.h"
#include "support/ScriptedLearner.h"

namespace {

using apptypes::Skill;
using studyresults::ResultView;

constexpr double kNow = 1'700'000'000'000.0;

struct ResultViewTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    double now = kNow;
    testsupport::ManualTimers timers;
    std::shared_ptr<app::AppCoordinator> app;
    std::unique_ptr<QWidget> frame;
    hqxthemekit::ThemeContext *context = nullptr;

    void SetUp() override {
        qunsetenv("XCTestConfigurationFilePath");
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        QDir().mkpath(dir.filePath("data"));
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = defaults.get();
        o.clock = [this] { return now; };
        app = app::AppCoordinator::create(o);
        frame = std::make_unique<QWidget>();
        context = new hqxthemekit::ThemeContext(frame.get());
        context->attach(frame.get());
    }
    void TearDown() override {
        frame.reset();
        app.reset();
    }

    // Presses the key that makes `input` on the pad, 150 ms after the previous one.
    void press(QWidget *pad, const qwcore::InputEvent &input) {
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
        QApplication::sendEvent(pad, &event);
        timers.fireAll();
    }

    // Types the whole unit on the study screen, as the learner does, to its result.
    void typeLesson(const std::string &unit) {
        app->open(unit, Skill::vocab);
        typeOpened();
    }
    // Types the lesson the coordinator has opened to its result.
    void typeOpened() {
        ASSERT_EQ(app->screen().kind, app::Screen::Kind::typing);
        const std::string unit = app->screen().unit;
        studyscreen::TypingView view(app, unit, Skill::vocab);
        view.setOpener([this](const std::string &u, Skill s) {
            return app->openStudy(
                u, s, [this] { return now; }, timers.scheduler());
        });
        view.resize(1280, 820);
        view.show();
        view.activate();
        ASSERT_TRUE(view.host());
        study::StudyStore &store = view.host()->store();
        for (int i = 0; i < 5000 && !store.finished(); ++i)
            press(view.pad(), testsupport::nextInput(store.phase(), store.typing()));
        ASSERT_TRUE(store.finished());
        view.deactivate();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return app->screen() == app::Screen::result(unit, Skill::vocab); }));
    }

    ResultView *show(const std::string &unit, QSize size = {1200, 1400}, bool activate = true) {
        auto *view = new ResultView(app, unit, Skill::vocab, defaults.get(), nullptr, frame.get());
        view->setClock([this] { return QDateTime::fromMSecsSinceEpoch(qint64(now), Qt::UTC); });
        view->setRatingDelay(0);
        frame->resize(size);
        view->resize(size);
        view->show();
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        if (activate)
            view->activate();
        QCoreApplication::processEvents();
        return view;
    }

    template <typename T> std::vector<T *> named(QWidget *view, const QString &name) {
        std::vector<T *> out;
        for (T *w : view->findChildren<T *>(name))
            out.push_back(w);
        return out;
    }

    QString text(QWidget *view, const QString &name) {
        QLabel *l = view->findChild<QLabel *>(name);
        return l ? l->text() : QString();
    }

    void altDigit(QWidget *view, int digit) {
        QTest::keyClick(view, Qt::Key(Qt::Key_0 + digit), Qt::AltModifier);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(ResultViewTest, ShowsTheTypedRoundsNumbersChartAndChanges) {
    typeLesson("U03-v-u1");
    const apptypes::Attempt last = *app->lastResult();
    ResultView *view = show("U03-v-u1");

    EXPECT_EQ(text(view, "resultTitle"), "Hoàn thành unit");
    const auto values = named<QLabel>(view, "kpiValue");
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0]->text(), QString("%1 WPM").arg(last.wpm));
    EXPECT_EQ(values[1]->text(), QString("%1%").arg(last.acc));
    EXPECT_EQ(values[2]->text(),
              QString("%1 phút %2 giây").arg(last.seconds / 60).arg(last.seconds % 60));
    // The first attempt of the unit: no comparison with an earlier one.
    EXPECT_EQ(named<QLabel>(view, "kpiSub").size(), 1u); // the growth card's only

    auto *chart = view->findChild<studyresults::SpeedChart *>("speedChart");
    ASSERT_GE(app->lastSeries().size(), 2u);
    ASSERT_NE(chart, nullptr);
    const QList<QPointF> points = chart->linePoints();
    ASSERT_EQ(points.size(), qsizetype(app->lastSeries().size()));
    for (qsizetype i = 0; i < points.size(); ++i)
        EXPECT_EQ(points[i], QPointF(double(i + 1), double(app->lastSeries()[size_t(i)])));
    EXPECT_TRUE(chart->rulePoints().isEmpty());

    const auto rows = named<studyresults::ChangeRowButton>(view, "changeRow");
    ASSERT_EQ(rows.size(), app->lastRoundChanges().size());
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows.front()->isSelectedRow());
    ASSERT_TRUE(view->model().outcome);
    EXPECT_NE(view->findChild<QWidget *>("outcomeSummary"), nullptr);
    EXPECT_NE(view->findChild<QWidget *>("guestRow"), nullptr);

    // Typed again: the second round compares with the first and draws its speed as the rule.
    typeLesson("U03-v-u1");
    view = show("U03-v-u1");
    chart = view->findChild<studyresults::SpeedChart *>("speedChart");
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->rulePoints().size(), 2);
    EXPECT_EQ(chart->rulePoints().front().y(), double(last.wpm));
    EXPECT_EQ(chart->ruleLabel(), QString("Lần trước %1 WPM").arg(last.wpm));
    EXPECT_TRUE(view->model().kpis[0].sub.has_value());
}

// A round typed in under a second has no speed to measure: the card shows it as not measured, with
// no comparison, and its time as under a second. The next round is compared with the last speed
// that was measured, not with the unmeasured one.
TEST_F(ResultViewTest, ASpeedTooShortToMeasureShowsAsNotMeasuredAndIsNotComparedWith) {
    const std::string unit = "U03-v-u1";
    app->complete(unit, Skill::vocab, apptypes::Measure{150, 150, 12'000}, {}, std::nullopt, {});
    ASSERT_EQ(app->lastResult()->wpm, 150);
    now += 60'000;
    app->complete(unit, Skill::vocab, apptypes::Measure{4, 4, 600}, {}, std::nullopt, {});
    ASSERT_EQ(app->lastResult()->wpm, 0);
    ResultView *view = show(unit);
    auto values = named<QLabel>(view, "kpiValue");
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0]->text().toStdString(), "—");
    EXPECT_EQ(values[0]->accessibleName().toStdString(), "Chưa đo được");
    EXPECT_EQ(values[2]->text().toStdString(), "Dưới 1 giây");
    EXPECT_FALSE(view->model().kpis[0].sub.has_value());
    delete view;
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (!out.isEmpty())
        for (const bool dark : {false, true})
            for (const double scale : {1.0, 1.5}) {
                context->setTheme(
                    hqxthemekit::AppThemeDefinition::classicFallback().resolved(dark, {}));
                context->setUiScale(scale);
                view = show(unit, {1200, 760});
                view->grab().save(QDir(out).filePath(QStringLiteral("result-unmeasured-%1-%2.png")
                                                         .arg(dark ? "dark" : "light")
                                                         .arg(int(scale * 100))));
                delete view;
            }
    context->setUiScale(1.0);

    now += 60'000;
    app->complete(unit, Skill::vocab, apptypes::Measure{100, 100, 60'000}, {}, std::nullopt, {});
    view = show(unit);
    values = named<QLabel>(view, "kpiValue");
    EXPECT_EQ(values[0]->text().toStdString(), "20 WPM");
    EXPECT_EQ(values[2]->text().toStdString(), "1 phút 0 giây");
    EXPECT_EQ(view->model().kpis[0].sub, "-130 so với lần trước");
}

// A record is a speed above the other measured ones: the first measured speed after rounds that
// had none is no new record; a faster one after it is.
TEST_F(ResultViewTest, AFirstMeasuredSpeedIsNoNewRecordOverRoundsWithout) {
    const std::string unit = "U03-v-u1";
    app->complete(unit, Skill::vocab, apptypes::Measure{4, 4, 1500}, {}, std::nullopt, {});
    now += 60'000;
    app->complete(unit, Skill::vocab, apptypes::Measure{100, 100, 60'000}, {}, std::nullopt, {});
    ResultView *view = show(unit);
    EXPECT_EQ(view->model().kpis[0].value, "20 WPM");
    EXPECT_FALSE(view->model().kpis[0].sub.has_value());
    EXPECT_FALSE(view->model().kpis[1].sub.has_value());
    delete view;

    now += 60'000;
    app->complete(unit, Skill::vocab, apptypes::Measure{150, 150, 60'000}, {}, std::nullopt, {});
    view = show(unit);
    EXPECT_EQ(view->model().kpis[0].sub, "+10 so với lần trước");
    EXPECT_EQ(view->model().kpis[1].sub, "Kỷ lục mới");
    delete view;
}

TEST(SpeedChartAxis, ChunksAreLabelledEvenlyAndTheEndPointsHaveRoom) {
    for (const std::size_t count : {0u, 2u, 3u, 9u, 10u, 11u, 12u, 19u, 25u, 60u, 240u}) {
        SCOPED_TRACE(count);
        const platform::charts::Axis axis = studyresults::chunkAxis(count);
        const double last = double(std::max<std::size_t>(count, 2));
        ASSERT_GT(axis.tickInterval, 0) << "labels at one fixed step";
        EXPECT_EQ(axis.tickInterval, std::round(axis.tickInterval)) << "whole chunks apart";
        std::vector<double> labels;
        for (double at = axis.tickAnchor; at <= axis.max; at += axis.tickInterval)
            if (at >= axis.min)
                labels.push_back(at);
        EXPECT_GE(labels.size(), 2u);
        EXPECT_LE(labels.size(), 10u);
        EXPECT_LE(labels.front(), 1 + axis.tickInterval - 1) << "the first label is near the start";
        // The first and the last point stand inside the plot with room for their circles.
        EXPECT_LE(axis.min, 0.75);
        EXPECT_GE(axis.max, last + 0.25);
        EXPECT_LE(axis.max - last, std::max(0.5, 0.05 * last));
    }
    // Up to ten chunks every one is labelled.
    EXPECT_EQ(studyresults::chunkAxis(10).tickInterval, 1);
    EXPECT_EQ(studyresults::chunkAxis(10).tickAnchor, 1);
}

// After a one-phrase lesson the phrase card keeps its own height at the top of the row, and the
// guest's sign-up button stands right after its text.
TEST_F(ResultViewTest, AOnePhraseCardKeepsItsHeightAndTheSignUpFollowsItsText) {
    app->update([](apptypes::SaveData &s) { s.prefs.newBatchSize = 1; });
    app->openLearnNew(Skill::vocab, std::nullopt);
    typeOpened();
    ASSERT_EQ(app->lastRoundChanges().size(), 1u);
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        context->setUiScale(scale);
        ResultView *view = show(app->screen().unit, {1200, 1400});
        auto *card = view->findChild<QWidget *>("masteryChangesCard");
        auto *summary = view->findChild<QWidget *>("summaryColumn");
        ASSERT_TRUE(card && summary);
        if (scale == 1.0) {
            ASSERT_TRUE(view->findChild<QWidget *>("speedChartCard"));
            EXPECT_EQ(card->y(), summary->y()) << "side by side, from the top";
            EXPECT_LT(card->height(), summary->height());
        }
        const int own = card->hasHeightForWidth() ? card->heightForWidth(card->width())
                                                  : card->sizeHint().height();
        EXPECT_NEAR(card->height(), own, 1);

        QWidget *text = view->findChild<QWidget *>("guestText");
        QWidget *signUp = view->findChild<QWidget *>("register");
        QWidget *row = view->findChild<QWidget *>("guestRow");
        ASSERT_TRUE(text && signUp && row);
        EXPECT_NEAR(signUp->x() - (text->x() + text->width()), qRound(12 * scale), 1);
        EXPECT_GE(signUp->width(), signUp->sizeHint().width()) << "the whole title shows";
        // Where the text fits on one line, the row's free room is after the button.
        if (text->heightForWidth(text->width()) < 2 * text->fontMetrics().lineSpacing())
            EXPECT_LT(signUp->x() + signUp->width(), row->width() - qRound(100 * scale));
        else
            EXPECT_GT(scale, 1.0) << "the text wraps only where the row is too narrow";
        delete view;
    }
    // In a tight row the reason ends in an ellipsis within its room, clear of the next review.
    context->setUiScale(1.0);
    ResultView *view = show(app->screen().unit, {960, 1400});
    auto *reason = view->findChild<studyresults::ElidingLabel *>("reason");
    ASSERT_NE(reason, nullptr);
    const QString shown = reason->shownText();
    EXPECT_LE(reason->fontMetrics().horizontalAdvance(shown), reason->contentsRect().width());
    ASSERT_GT(reason->fontMetrics().horizontalAdvance(reason->text()), reason->width())
        << "the row is tight enough to show the ellipsis";
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
}

// The cards' faces sit inside the room for their shadows; the headline, the outcome, the action
// row and the invitation start and end where the faces do, not where the cards' widgets do.
TEST_F(ResultViewTest, TheRowsOfTextLineUpWithTheFacesOfTheCards) {
    typeLesson("U03-v-u1");
    ResultView *view = show("U03-v-u1");
    const auto cards = named<hqxthemekit::ThemedCard>(view, "kpiCard");
    ASSERT_EQ(cards.size(), 4u);
    const auto faceLeft = [view](const hqxthemekit::ThemedCard *card) {
        return card->mapTo(view, card->faceRect().topLeft().toPoint()).x();
    };
    const auto faceRight = [view](const hqxthemekit::ThemedCard *card) {
        return card->mapTo(view, card->faceRect().topRight().toPoint()).x();
    };
    const int left = faceLeft(cards.front());
    const int right = faceRight(cards.back());
    ASSERT_GT(cards.front()->faceRect().left(), 2.0); // there is a shadow to line up with

    QWidget *title = view->findChild<QWidget *>("resultTitle");
    QWidget *summary = view->findChild<QWidget *>("outcomeSummary");
    QWidget *primary = view->findChild<QWidget *>("primaryAction");
    QWidget *guest = view->findChild<QWidget *>("guestRow");
    ASSERT_TRUE(title && summary && primary && guest);
    const auto startOf = [view](QWidget *w) {
        return w->mapTo(view, w->contentsRect().topLeft()).x();
    };
    for (QWidget *w : {title, summary, primary, guest}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_NEAR(startOf(w), left, 1);
    }
    EXPECT_NEAR(guest->mapTo(view, guest->contentsRect().topRight()).x(), right, 1);
}

// In the default window at every interface size, the button that Return presses is in view as
// the screen opens, below what scrolls, and every phrase of the mastery changes draws cut to its
// own width, its end an ellipsis, in the font it is drawn in.
TEST_F(ResultViewTest, TheNextActionIsInViewAndEachChangeShowsWithinItsWidthAtEverySize) {
    typeLesson("U03-v-u1");
    ResultView *view = show("U03-v-u1", {1200, 735});
    for (const double k : {1.0, 1.35, 1.5}) {
        SCOPED_TRACE(k);
        context->setUiScale(k);
        testsupport::settleLayouts();
        QWidget *primary = view->findChild<QWidget *>("primaryAction");
        ASSERT_NE(primary, nullptr);
        const QRect shown(primary->mapTo(view, QPoint()), primary->size());
        EXPECT_TRUE(view->rect().contains(shown)) << "at " << shown.y() << "+" << shown.height();
        EXPECT_FALSE(view->scrollArea()->isAncestorOf(primary));
        for (const auto *row : named<studyresults::ChangeRowButton>(view, "changeRow"))
            for (const auto *text : row->findChildren<studyresults::ElidingLabel *>()) {
                SCOPED_TRACE(text->text().toStdString());
                EXPECT_LE(text->fontMetrics().horizontalAdvance(text->shownText()),
                          text->contentsRect().width());
            }
    }
}

// The summary card and the outcome line tell one next-review figure, the earliest due time of
// the skill's items and the round's, in the words of the coordinator's clock.
TEST_F(ResultViewTest, TheCardAndTheOutcomeLineTellOneNextReviewFromTheCoordinatorsClock) {
    typeLesson("U03-v-u1");
    const masteryv2::Date at = masteryv2::Date::fromUnixMs(now);
    const studyresults::ResultInputs first =
        studyresults::resultInputs(*app, "U03-v-u1", Skill::vocab, std::nullopt);
    ASSERT_TRUE(first.recall);
    const auto roundDate = app->nextReview(first.recall->refs, std::nullopt);
    ASSERT_TRUE(roundDate);
    EXPECT_EQ(first.nextReview, apptypes::inSentence(*roundDate, at));
    // The fixed clock lies years before the machine's, whose words would differ.
    EXPECT_NE(first.nextReview, apptypes::inSentence(*roundDate));

    // A vocabulary item met earlier comes back sooner than the round's: both say when.
    std::string other;
    for (const auto &[ref, item] : app->items())
        if (app->skillOf(ref) == Skill::vocab &&
            std::find(first.recall->refs.begin(), first.recall->refs.end(), ref) ==
                first.recall->refs.end()) {
            other = ref;
            break;
        }
    ASSERT_FALSE(other.empty());
    const double sooner = now + 11 * 3600 * 1000.0;
    ASSERT_LT(sooner, roundDate->unixMs());
    app->update([&](apptypes::SaveData &s) {
        kqtyping::Stat stat;
        stat.n = 1;
        stat.m = 1;
        stat.nextAt = sooner;
        s.progress.memory[other] = stat;
    });
    const std::string said = apptypes::inSentence(masteryv2::Date::fromUnixMs(sooner), at);
    ResultView *view = show("U03-v-u1");
    ASSERT_TRUE(view->model().outcome);
    EXPECT_EQ(view->model().outcome->nextReview, "Lần ôn tới: " + said);
    EXPECT_EQ(view->model().summary.nextReviewLine.rfind("Dự kiến " + said + " · ", 0), 0u)
        << view->model().summary.nextReviewLine;
}

TEST_F(ResultViewTest, AltDigitAndTheQuickFixButtonsSetTheSelectedItemsLevel) {
    typeLesson("U03-v-u1");
    ResultView *view = show("U03-v-u1");
    const auto changes = app->lastRoundChanges();
    ASSERT_GE(changes.size(), 2u);

    // Nothing clicked: Alt+3 sets the first item.
    altDigit(view, 3);
    EXPECT_EQ(app->lastRoundChanges()[0].toLevel, 3);
    EXPECT_EQ(app->masteryStage(changes[0].ref).value(), 3);
    EXPECT_EQ(view->model().changes->rows[0].level, 3);

    // Ignored: Alt+6, Alt+0, a digit alone.
    for (int digit : {6, 0})
        altDigit(view, digit);
    QTest::keyClick(view, Qt::Key_4);
    QCoreApplication::processEvents();
    EXPECT_EQ(app->lastRoundChanges()[0].toLevel, 3);

    // A clicked row is the one changed, by the key and by the buttons.
    auto rows = named<studyresults::ChangeRowButton>(view, "changeRow");
    QTest::mouseClick(rows[1], Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->selected(), changes[1].ref);
    altDigit(view, 5);
    EXPECT_EQ(app->lastRoundChanges()[1].toLevel, 5);
    auto *two = view->findChild<QPushButton *>("quickFix2");
    ASSERT_NE(two, nullptr);
    // The buttons take the colours of the theme the screen is shown in, and follow it.
    for (bool dark : {true, false}) {
        const auto theme = hqxthemekit::AppThemeDefinition::classicFallback().resolved(dark, {});
        context->setTheme(theme);
        QCoreApplication::processEvents();
        const QColor face = theme.color.surfaceAltColor();
        two = view->findChild<QPushButton *>("quickFix2");
        ASSERT_NE(two, nullptr);
        EXPECT_TRUE(two->styleSheet().contains(QStringLiteral("background: rgba(%1, %2, %3,")
                                                   .arg(face.red())
                                                   .arg(face.green())
                                                   .arg(face.blue())))
            << (dark ? "dark: " : "light: ") << two->styleSheet().toStdString();
    }
    two->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->lastRoundChanges()[1].toLevel, 2);
    EXPECT_EQ(app->lastRoundChanges()[0].toLevel, 3);

    // The quick fix turned off: no buttons and Alt+digit ignored.
    app->update([](apptypes::SaveData &s) { s.prefs.allowManualMastery = false; });
    view->refresh();
    EXPECT_EQ(view->findChild<QPushButton *>("quickFix1"), nullptr);
    altDigit(view, 4);
    EXPECT_EQ(app->lastRoundChanges()[1].toLevel, 2);
}

TEST_F(ResultViewTest, ReturnRunsThePrimaryActionAndTheOtherActionsMoveTheCoordinator) {
    typeLesson("U03-v-u1");
    ResultView *view = show("U03-v-u1");
    ASSERT_FALSE(view->model().actions.empty());
    const studyresults::Action primary = view->model().actions.front().action;
    EXPECT_EQ(view->model().actions[1].title, "Gõ lại");

    // "Thống kê": the main screen on the statistics pane.
    view->run(studyresults::Action::stats);
    EXPECT_EQ(app->screen(), app::Screen::main());
    EXPECT_EQ(app->section().kind, app::Pane::Kind::stats);

    // Share copies the coordinator's share text.
    QApplication::clipboard()->clear();
    view->findChild<QPushButton *>("share")->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), app->shareText(*app->lastResult()));

    // Return: the primary action (a new batch or the next unit opens a study screen).
    app->setScreen(app::Screen::result("U03-v-u1", Skill::vocab));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(app->screen().kind, primary == studyresults::Action::goHome
                                      ? app::Screen::Kind::main
                                      : app::Screen::Kind::typing);
    // "Gõ lại": the same unit again.
    view->run(studyresults::Action::repeat);
    EXPECT_EQ(app->screen(), app::Screen::typing("U03-v-u1", Skill::vocab));
}

// Every button of the screen is a Tab stop after the page (the actions, share, the changed items,
// the quick fix); the page and its chart are none; and Return presses the button Tab reached.
TEST_F(ResultViewTest, TabRunsThroughEveryButtonAndReturnPressesTheOneItReached) {
    typeLesson("U03-v-u1");
    ResultView *view = show("U03-v-u1");
    frame->activateWindow();
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    view->setFocus();
    std::vector<QWidget *> stops;
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *at = QApplication::focusWidget();
        if (!stops.empty() && at == stops.front())
            break;
        stops.push_back(at);
    }
    const auto reached = [&](QWidget *w) {
        return std::find(stops.begin(), stops.end(), w) != stops.end();
    };
    EXPECT_FALSE(reached(view));
    int buttons = 0;
    for (QAbstractButton *b : view->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->isEnabled()) {
            ++buttons;
            EXPECT_TRUE(reached(b))
                << b->metaObject()->className() << " " << b->objectName().toStdString() << " "
                << b->text().toStdString();
        }
    EXPECT_GE(buttons, 4); // two actions, share, a changed item at least
    for (QWidget *w : stops)
        EXPECT_FALSE(qobject_cast<QAbstractScrollArea *>(w)) << w->metaObject()->className();

    // Return on "Gõ lại" types the unit again; it does not start the primary action.
    const std::vector<QAbstractButton *> actions = named<QAbstractButton>(view, "action");
    ASSERT_FALSE(actions.empty());
    ASSERT_EQ(actions.front()->text(), QStringLiteral("Gõ lại"));
    actions.front()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(actions.front(), Qt::Key_Return);
    EXPECT_EQ(app->screen(), app::Screen::typing("U03-v-u1", Skill::vocab));
}

// The keyboard's ways out: Escape goes back to the main window where it was, and Ctrl+1 to Ctrl+4
// open the sidebar's panes, as they do beside the sidebar (Ctrl+3 on the statistics' overview).
TEST_F(ResultViewTest, EscapeAndTheSidebarShortcutsLeaveTheScreen) {
    typeLesson("U03-v-u1");
    ResultView *view = show("U03-v-u1");
    using Kind = app::Pane::Kind;
    const struct {
        const char *keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Kind pane;
    } cases[] = {
        {"Escape", Qt::Key_Escape, Qt::NoModifier, Kind::settings},
        {"Ctrl+1", Qt::Key_1, Qt::ControlModifier, Kind::home},
        {"Ctrl+2", Qt::Key_2, Qt::ControlModifier, Kind::compete},
        {"Ctrl+3", Qt::Key_3, Qt::ControlModifier, Kind::stats},
        {"Ctrl+4", Qt::Key_4, Qt::ControlModifier, Kind::theme},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        app->setSection(app::Pane{Kind::settings});
        app->setStatsTab(app::StatsTab::garden);
        app->setScreen(app::Screen::result("U03-v-u1", Skill::vocab));
        view->setFocus();
        QTest::keyClick(view, c.key, c.modifiers);
        EXPECT_EQ(app->screen(), app::Screen::main());
        EXPECT_EQ(app->section().kind, c.pane);
        if (c.pane == Kind::stats) {
            EXPECT_EQ(app->statsTab(), app::StatsTab::overview);
        }
    }
}

TEST_F(ResultViewTest, TheRatingStepAsksOncePerResultWhenThePolicySaysYes) {
    // Three completed rounds on three days in a row before this one.
    app->update([this](apptypes::SaveData &s) {
        for (int day = 1; day <= 3; ++day) {
            apptypes::Attempt a;
            a.id = "old-" + std::to_string(day);
            a.unit = "U03-v-u2";
            a.wpm = 20;
            a.acc = 90;
            a.seconds = 60;
            a.done = true;
            a.at = masteryv2::Date::fromUnixMs(now - day * 86'400'000.0);
            s.progress.history.push_back(a);
        }
    });
    typeLesson("U03-v-u1");
    ASSERT_GE(app->lastResult()->acc, 75);
    ResultView *view = show("U03-v-u1", {1200, 1400}, false);
    QSignalSpy asked(view, &ResultView::reviewPromptRequested);
    view->activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count() == 1; }, 2000));
    EXPECT_EQ(defaults->value(studyresults::ReviewPromptPolicy::kLastVersionKey).toString(),
              studyresults::ReviewPromptPolicy::programVersion());

    // The same screen shown again: the policy has already said yes for this version.
    view->deactivate();
    view->activate();
    QTest::qWait(20);
    EXPECT_EQ(asked.count(), 1);
}

TEST_F(ResultViewTest, Screenshots) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QW_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);
    typeLesson("U03-v-u1");
    typeLesson("U03-v-u1");
    for (bool dark : {false, true}) {
        context->setTheme(hqxthemekit::AppThemeDefinition::classicFallback().resolved(dark, {}));
        for (const QSize size : {QSize(1200, 1300), QSize(820, 1700)}) {
            ResultView *view = show("U03-v-u1", size);
            QTest::qWait(30);
            view->grab().save(QDir(out).filePath(
                QStringLiteral("result-%1-%2.png").arg(dark ? "dark" : "light").arg(size.width())));
            delete view;
        }
    }
}

} // namespace
