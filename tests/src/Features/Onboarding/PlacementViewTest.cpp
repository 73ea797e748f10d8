// The placement result: the level a speed and accuracy earn, the unit where it starts, the one
// highlighted card, and each way out ending the onboarding with its level.
#include "Features/Onboarding/PlacementView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "DesignSystem/BigButton.h"
#include "Features/Onboarding/LevelCardButton.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeDefinition.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "OnboardingFixture.h"
#include "support/FocusRingShown.h"
#include "support/InterfaceSizes.h"

namespace {

using onboarding::PlacementView;

// Builds a catalog from pairs of lesson id and level, keeping their order, which decides what
// counts as the first lesson. Each lesson gets two units: L2 becomes "Bài L2" with the units L2-u1
// and L2-u2, titled "Phần 1 của L2" and "Phần 2 của L2".
kqcontent::Catalog catalogOf(std::vector<std::pair<QString, QString>> lessons) {
    kqcontent::Catalog c;
    for (const auto &[id, level] : lessons) {
        kqcontent::Catalog::LessonInfo lesson{id, level, "Bài " + id, {}};
        for (int u = 1; u <= 2; ++u)
            lesson.units.push_back(
                {id + "-u" + QString::number(u), "Phần " + QString::number(u) + " của " + id, 10});
        c.lessons.push_back(lesson);
    }
    return c;
}

TEST(PlacementViewModel, RecommendedLevelAndItsOneHighlightedCard) {
    // The cases sit close to the borders between levels. At 30 WPM, 85 % earns B1 but 79 % drops
    // to A2; at 80 %, a single WPM separates C1 at 54 from C2 at 55. At 10 WPM, full accuracy
    // still gives A1.
    struct Case {
        int wpm;
        int acc;
        const char *level;
        const char *speed;
    };
    // A speed of 0 was not measured: it shows as such, and places at the first level.
    const Case cases[] = {
        {30, 85, "B1", "30 WPM"}, {30, 79, "A2", "30 WPM"}, {10, 100, "A1", "10 WPM"},
        {10, 0, "A1", "10 WPM"},  {55, 80, "C2", "55 WPM"}, {54, 80, "C1", "54 WPM"},
        {15, 80, "A2", "15 WPM"}, {0, 0, "A1", "—"},        {0, 100, "A1", "—"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.wpm) + " WPM at " + std::to_string(c.acc) + "%");
        const auto v = onboarding::placementViewModel(c.wpm, c.acc, std::nullopt);
        EXPECT_EQ(v.recommended, c.level);
        EXPECT_EQ(v.speed, c.speed);
        // Accuracy is shown as passed in even when the speed was not measured, so 0 WPM at 100 %
        // reads "100%" beside the dash.
        EXPECT_EQ(v.accuracy, std::to_string(c.acc) + "%");
        ASSERT_EQ(v.cards.size(), 6u);
        // Counting the marked cards catches a second highlight as well as a missing one.
        int highlighted = 0;
        for (const auto &card : v.cards)
            if (card.recommended) {
                ++highlighted;
                EXPECT_EQ(card.code, c.level);
            }
        EXPECT_EQ(highlighted, 1);
    }
}

TEST(PlacementViewModel, LevelNames) {
    const std::pair<const char *, const char *> names[] = {
        {"A1", "Mới bắt đầu"}, {"A2", "Sơ cấp"},     {"B1", "Trung cấp"},  {"B2", "Trên trung cấp"},
        {"C1", "Cao cấp"},     {"C2", "Thành thạo"}, {"X9", "Thành thạo"},
    };
    // X9 is not a level: an unknown code gets the same name as C2 instead of an empty text.
    for (const auto &[code, name] : names) {
        SCOPED_TRACE(code);
        EXPECT_EQ(onboarding::levelName(code), name);
    }
}

TEST(PlacementViewModel, FirstUnitOfTheRecommendedLevel) {
    // The line is built for 30 WPM at 85 %, which recommends B1. With lessons L1 (A1), L2 (B1) and
    // L3 (B1) it names L2, the first match in catalog order. Without a B1 lesson it falls back to
    // L1, and without any lesson there is no line.
    struct Case {
        const char *name;
        std::optional<kqcontent::Catalog> catalog;
        std::optional<std::string> line;
    };
    const Case cases[] = {
        {"no catalog", std::nullopt, std::nullopt},
        {"an empty catalog", kqcontent::Catalog{}, std::nullopt},
        {"the level's first lesson", catalogOf({{"L1", "A1"}, {"L2", "B1"}, {"L3", "B1"}}),
         "Bắt đầu từ: Bài L2 · Phần 1 của L2"},
        {"no lesson of the level: the very first unit", catalogOf({{"L1", "A1"}, {"L2", "C1"}}),
         "Bắt đầu từ: Bài L1 · Phần 1 của L1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(onboarding::placementViewModel(30, 85, c.catalog).firstUnit, c.line);
    }
}

struct PlacementViewTest : onboardingtest::OnboardingFixture {
    std::unique_ptr<PlacementView> view;

    // Moves the coordinator to the placement screen and opens a view for the same result, as the
    // running app would have both. A test may call it repeatedly: the new view replaces the
    // previous one, which is then deleted.
    void show(int wpm, int acc) {
        app->setScreen(app::Screen::placement(wpm, acc));
        view = std::make_unique<PlacementView>(app, wpm, acc);
        view->resize(1100, 760);
        view->show();
        // Lets pending show and layout events run, so that the cards have their places before a
        // test clicks or measures them.
        QCoreApplication::processEvents();
    }
    // Drops the view while the coordinator it works on still exists.
    void TearDown() override { view.reset(); }
};

TEST_F(PlacementViewTest, ShowsTheResultAndTheCardsWithTheRecommendedOneMarked) {
    show(30, 85);
    ASSERT_EQ(view->levelCards().size(), 6u);
    int highlighted = 0;
    for (const auto *card : view->levelCards()) {
        EXPECT_TRUE(card->isVisible());
        highlighted += card->card().recommended;
    }
    EXPECT_EQ(highlighted, 1);
    // The cards run from A1 to C2, so index 2 is B1. The accessible name joins the code and the
    // level's name.
    EXPECT_EQ(view->levelCards()[2]->accessibleName(), "B1, Trung cấp");
    // Whether the coordinator has a catalog depends on the content it finds, so the label is
    // required exactly when there is one.
    EXPECT_EQ(view->firstUnitLabel() != nullptr, app->catalog().has_value());
    bool sawLevel = false;
    for (const QLabel *label : view->findChildren<QLabel *>())
        sawLevel |= label->text() == "Trình độ đề xuất: B1";
    EXPECT_TRUE(sawLevel);
}

// Every level card, the recommended one with its accent outline too, shows the one ring after the
// keyboard, light and dark, at 100 and 150 %.
TEST_F(PlacementViewTest, EveryLevelCardShowsTheRingAfterTheKeyboard) {
    show(30, 85);
    view->activateWindow();
    // A widget gets keyboard focus only in the active window, so the ring cannot be checked before
    // activation has arrived.
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Created after the view is already showing, so the cards have to take up a theme and scale
    // that change under them. The view owns the context.
    auto *context = new hqxthemekit::ThemeContext(view.get());
    context->attach(view.get());
    for (const bool dark : {false, true})
        for (const double scale : {1.0, 1.5}) {
            const auto theme =
                hqxthemekit::AppThemeDefinition::classicFallback().resolved(dark, std::nullopt);
            context->setTheme(theme);
            context->setUiScale(scale);
            QCoreApplication::processEvents();
            const auto cards = view->levelCards();
            for (std::size_t i = 0; i < cards.size(); ++i) {
                SCOPED_TRACE(cards[i]->card().code + (dark ? " dark" : " light") + " at " +
                             std::to_string(scale));
                // The second card is the next one in the row, and the last wraps round to the
                // first: (5 + 1) % 6 is 0. The two are therefore different widgets for each card
                // tested.
                EXPECT_TRUE(testsupport::showsFocusRing(cards[i], cards[(i + 1) % cards.size()],
                                                        theme.color.accentColor()));
            }
        }
}

// A try-out that measured no speed shows it as not measured, read aloud in words.
TEST_F(PlacementViewTest, ASpeedNotMeasuredShowsAsSuchAndReadsInWords) {
    for (const int wpm : {0, 30}) {
        SCOPED_TRACE(wpm);
        show(wpm, 100);
        const QString shown = wpm > 0 ? QStringLiteral("30 WPM") : QStringLiteral("—");
        const QLabel *speed = nullptr;
        for (QLabel *label : view->findChildren<QLabel *>())
            if (label->text() == shown)
                speed = label;
        ASSERT_NE(speed, nullptr);
        // A measured speed needs no name of its own, since the label's text already reads well;
        // the dash needs words.
        EXPECT_EQ(speed->accessibleName(), wpm > 0 ? QString() : QStringLiteral("Chưa đo được"));
    }
}

// In the default window at every interface size each result card keeps its whole size and shows
// its label above its value, the button that Return presses is in view, and what does not fit
// (the level cards at 150 %) is reached by scrolling.
TEST_F(PlacementViewTest, TheScreenHoldsTogetherAtEveryScale) {
    // Opened without show(), which would set the size to 1100 by 760.
    app->setScreen(app::Screen::placement(31, 94));
    view = std::make_unique<PlacementView>(app, 31, 94);
    view->show();
    testsupport::atEveryInterfaceSize(view.get(), [this](double) {
        for (hqxthemekit::ThemedCard *card : view->resultCards()) {
            const auto texts = card->findChildren<QLabel *>();
            // A failed ASSERT returns from this lambda, not from the whole test. The two labels
            // are used by index below, so their number must be certain first.
            ASSERT_EQ(texts.size(), 2);
            EXPECT_GE(card->height(), card->minimumSizeHint().height());
            EXPECT_GE(card->width(), card->minimumSizeHint().width());
            for (const QLabel *text : texts) {
                EXPECT_GE(text->height(), text->sizeHint().height()) << text->text().toStdString();
                EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString();
            }
            // The labels come in the order they were added to the card: first the label, then the
            // value beneath it.
            EXPECT_LE(texts[0]->geometry().bottom(), texts[1]->geometry().top());
        }
        // The button's position is converted to the view's coordinates, since its own geometry is
        // relative to its parent.
        const QRect start(view->startButton()->mapTo(view.get(), QPoint()),
                          view->startButton()->size());
        EXPECT_TRUE(view->rect().contains(start)) << "the start button at " << start.y();
        auto *scroll = view->findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        const QWidget *page = scroll->widget();
        // The cards are checked against the scrolled page, not the view, because at a large size
        // they may lie below the visible part.
        for (const auto *card : view->levelCards())
            EXPECT_TRUE(page->rect().contains(QRect(card->mapTo(page, QPoint()), card->size())));
        // The page fills the viewport when its content fits and otherwise takes its minimum
        // height, so it is neither squeezed nor given empty space to scroll through.
        EXPECT_EQ(page->height(),
                  std::max(scroll->viewport()->height(), page->minimumSizeHint().height()));
    });
}

TEST_F(PlacementViewTest, EachWayOutEndsOnboardingWithItsLevel) {
    struct Case {
        const char *name;
        std::function<void(PlacementView &)> act;
        std::string level;
        app::Screen::Kind screen;
    };
    // Card index 4 is C1, unlike the recommended B1, so the first case shows that the clicked
    // level is the one kept. That card and the home button lead to the main screen; Return and the
    // start button lead to typing.
    const Case cases[] = {
        {"another level's card",
         [](PlacementView &v) { QTest::mouseClick(v.levelCards()[4], Qt::LeftButton); }, "C1",
         app::Screen::Kind::main},
        {"home", [](PlacementView &v) { QTest::mouseClick(v.homeButton(), Qt::LeftButton); }, "B1",
         app::Screen::Kind::main},
        {"Return starts the first lesson",
         [](PlacementView &v) { QTest::keyClick(&v, Qt::Key_Return); }, "B1",
         app::Screen::Kind::typing},
        {"the start button",
         [](PlacementView &v) { QTest::mouseClick(v.startButton(), Qt::LeftButton); }, "B1",
         app::Screen::Kind::typing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one coordinator, so the level and the onboarded flag left by the
        // previous case are cleared first. Otherwise a way out that did nothing could still pass.
        app->update([](apptypes::SaveData &s) {
            s.onboarded = false;
            s.progress.startLevel.reset();
        });
        show(30, 85);
        c.act(*view);
        EXPECT_TRUE(app->save().onboarded);
        EXPECT_EQ(app->save().progress.startLevel, c.level);
        EXPECT_EQ(app->screen().kind, c.screen);
        // back() needs an element, so an empty queue has to stop the test here.
        ASSERT_FALSE(app->funnel().queue().empty());
        // Events of earlier cases stay in the queue, so the newest one is the one to compare.
        EXPECT_EQ(app->funnel().queue().back().event, "onboarding_complete");
        EXPECT_EQ(app->funnel().queue().back().props->at("level"), c.level);
    }

    // Kept in the store: the next start opens the main screen with the last level.
    view.reset();
    // The save is written before the coordinator is released, and open() then builds a new one on
    // the same folder and defaults. What it holds afterwards was read back from the store.
    ASSERT_TRUE(app->flush());
    app.reset();
    open();
    EXPECT_TRUE(app->save().onboarded);
    // The last case ended with B1, so the C1 of the first case must have been replaced.
    EXPECT_EQ(app->save().progress.startLevel, "B1");
    EXPECT_EQ(app->screen(), app::Screen::main());
}

} // namespace
