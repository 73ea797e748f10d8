#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

#include "DesignSystem/Divider.h"
#include "Features/Stats/GardenGrid.h"
#include "Features/Stats/GardenView.h"
#include "Features/Stats/StatsOverview.h"
#include "Features/Stats/StatsPage.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeDefinition.h"
#include "Platform/ChartKit.h"
#include "StatsFixture.h"
#include "support/EventLoop.h"

namespace {

using apptypes::Skill;
using features::stats::StatsPage;
using statstest::StatsFixture;

struct StatsPageTest : StatsFixture {
    StatsPage *page = nullptr;

    void open(QSize size = {1200, 900}) {
        page = new StatsPage(app, nullptr, root.get());
        auto *box = new QVBoxLayout(root.get());
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(page);
        root->resize(size);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        settle();
    }
    void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    std::vector<std::string> sampleRefs() {
        return app->unitRefs(*app->sampleUnitID(Skill::vocab), Skill::vocab);
    }
};

TEST_F(StatsPageTest, TabsFollowTheCoordinatorAndKeepTheFilters) {
    open();
    EXPECT_TRUE(page->overview()->isVisible());
    EXPECT_FALSE(page->garden()->isVisible());
    EXPECT_TRUE(page->rangeControl()->isVisible());
    page->setSkill(Skill::grammar);
    page->setRange(30);
    settle();
    app->setStatsTab(app::StatsTab::garden);
    settle();
    EXPECT_TRUE(page->garden()->isVisible());
    EXPECT_FALSE(page->overview()->isVisible());
    EXPECT_FALSE(page->rangeControl()->isVisible());
    EXPECT_FALSE(page->skillSegments()->isVisible());
    EXPECT_FALSE(page->skillMenu()->isVisible());
    EXPECT_EQ(page->tabs()->selection().toInt(), int(app::StatsTab::garden));
    // The tab control writes the coordinator's tab.
    emit page->tabs()->activated(int(app::StatsTab::overview));
    settle();
    EXPECT_EQ(app->statsTab(), app::StatsTab::overview);
    EXPECT_TRUE(page->overview()->isVisible());
    EXPECT_EQ(page->skill(), Skill::grammar);
    EXPECT_EQ(page->range(), 30);
    EXPECT_EQ(page->overview()->model().dayCount, 30);
}

TEST_F(StatsPageTest, NarrowPaneOffersTheSkillMenu) {
    open({640, 900});
    EXPECT_TRUE(page->skillMenu()->isVisible());
    EXPECT_FALSE(page->skillSegments()->isVisible());
    EXPECT_EQ(page->skillMenu()->objectName(), "stats-skill-menu");
    page->skillMenu()->setCurrentIndex(2);
    emit page->skillMenu()->activated(2);
    EXPECT_EQ(page->skill(), Skill::grammar);
}

// Beside the sidebar in the default window, opened at each interface size or changed to it, the
// skill filter is the row of segments only where every segment shows whole, else the menu.
TEST_F(StatsPageTest, TheSkillSegmentsShowOnlyWhereTheyFitAtEveryScale) {
    const auto expectWhole = [this](double scale) {
        root->resize(1200 - (qRound(240 * scale) + 1), 735);
        settle();
        const auto *segments = page->skillSegments();
        EXPECT_NE(segments->isVisible(), page->skillMenu()->isVisible());
        if (segments->isVisible()) {
            EXPECT_GE(segments->width(), segments->sizeHint().width());
        }
    };
    for (const bool fresh : {true, false})
        for (const double scale : {1.5, 1.0, 1.35, 1.5}) {
            SCOPED_TRACE(testing::Message() << (fresh ? "opened at " : "changed to ") << scale);
            context->setUiScale(scale);
            if (fresh || !page) {
                delete page;
                page = nullptr;
                delete root->layout();
                open({1200 - (qRound(240 * scale) + 1), 735});
            }
            expectWhole(scale);
        }
}

// Beside the sidebar at every interface size each of the hardest phrases shows its phrase,
// meaning and detail whole: on one line where they fit, else wrapped.
TEST_F(StatsPageTest, TheHardestPhrasesWrapRatherThanCut) {
    const auto refs = sampleRefs();
    ASSERT_GE(refs.size(), 3u);
    app->update([&](apptypes::SaveData &s) {
        for (std::size_t i = 0; i < 3; ++i) {
            auto &stat = s.progress.memory[refs[i]];
            stat.n = 4;
            stat.m = 2;
            stat.d = 0.8 - 0.1 * double(i);
            stat.fluency = 0.55;
            stat.targetHint = 2; // "lần sau Số chữ"
        }
    });
    for (const double scale : {1.0, 1.35, 1.5}) {
        SCOPED_TRACE(scale);
        context->setUiScale(scale);
        const int pane = 1200 - (qRound(240 * scale) + 1);
        if (!page)
            open({pane, 735});
        root->resize(pane, 735);
        testsupport::settleLayouts();
        auto *card = page->overview()->findChild<QWidget *>("hardestCard");
        ASSERT_NE(card, nullptr);
        int rows = 0;
        for (const QLabel *label : card->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(card))
                continue;
            SCOPED_TRACE(label->text().toStdString());
            rows += label->text().contains(QStringLiteral("lần sau"));
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            } else {
                EXPECT_GE(label->width(), label->sizeHint().width());
            }
            const QRect shown(label->mapTo(card, QPoint()), label->size());
            EXPECT_TRUE(card->rect().contains(shown));
        }
        EXPECT_EQ(rows, 3);
    }
}

// At every interface size each tile shows its title and value whole: four in a row when they fit,
// else two rows of two.
TEST_F(StatsPageTest, TilesKeepTheirTextsWholeAtEveryScale) {
    app->update([&](apptypes::SaveData &s) {
        s.progress.history = statstest::yearOfHistory(now - 3 * 3'600'000.0);
    });
    for (const double scale : {1.0, 1.35, 1.5}) {
        for (const int width : {1200, 900, 640}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", width " << width);
            context->setUiScale(scale);
            if (!page)
                open({width, 900});
            page->setRange(30);
            root->resize(width, 900);
            settle();
            auto *tiles = page->overview()->findChild<QWidget *>("statsTiles");
            ASSERT_NE(tiles, nullptr);
            const auto labels = tiles->findChildren<QLabel *>();
            ASSERT_EQ(labels.size(), 8);
            for (const QLabel *label : labels) {
                SCOPED_TRACE(label->text().toStdString());
                EXPECT_GE(label->width(), label->sizeHint().width());
                const QRect shown(label->mapTo(tiles, QPoint()), label->size());
                EXPECT_TRUE(tiles->rect().contains(shown));
            }
        }
    }
}

TEST_F(StatsPageTest, OverviewModelIsKeptUntilTheSavedStateChanges) {
    open();
    const int built = page->overviewBuilds();
    page->refresh();
    page->refresh();
    EXPECT_EQ(page->overviewBuilds(), built);
    app->update([](apptypes::SaveData &s) { s.prefs.goalMinutes = 25; });
    settle();
    EXPECT_EQ(page->overviewBuilds(), built + 1);
    EXPECT_EQ(page->overview()->model().week.goalText, "Mục tiêu 25 phút/ngày");
    // The day moves on at midnight without a save.
    now += 12 * 3'600'000.0;
    page->refresh();
    EXPECT_EQ(page->overviewBuilds(), built + 2);
}

TEST_F(StatsPageTest, DaysStepOnTheCalendarAcrossDaylightSaving) {
    // 00:30 on the day after the spring change: 24 hours back is still the day before that.
    now = statstest::newYorkMs(2025, 3, 10, 0, 30);
    app->update([](apptypes::SaveData &s) {
        s.progress.history = {
            statstest::attemptAt(statstest::newYorkMs(2025, 3, 8, 23, 0), Skill::vocab, 120, 30,
                                 90),
            statstest::attemptAt(statstest::newYorkMs(2025, 3, 9, 12, 0), Skill::vocab, 60, 40, 95),
            statstest::attemptAt(statstest::newYorkMs(2025, 3, 10, 0, 10), Skill::vocab, 60, 50,
                                 99)};
    });
    open();
    const auto &vm = page->overview()->model();
    std::vector<std::string> labels;
    for (const auto &d : vm.chart)
        labels.push_back(d.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"03/04", "03/05", "03/06", "03/07", "03/08",
                                                "03/09", "03/10"}));
    EXPECT_EQ(vm.tiles[1].value, "3/7");
    EXPECT_EQ(vm.week.cells[5].key, "2025-03-09");
    EXPECT_TRUE(vm.week.cells[5].studied);
    EXPECT_EQ(vm.week.cells[6].label, "T2");
    // After the autumn change the day has 25 hours: 23:30 still belongs to it.
    now = statstest::newYorkMs(2025, 11, 2, 23, 30);
    app->update([](apptypes::SaveData &s) {
        s.progress.history = {statstest::attemptAt(statstest::newYorkMs(2025, 11, 1, 1, 0),
                                                   Skill::vocab, 60, 30, 90)};
    });
    settle();
    const auto &after = page->overview()->model();
    EXPECT_EQ(after.chart[5].label, "11/01");
    EXPECT_TRUE(after.chart[5].studied);
    EXPECT_EQ(after.chart[6].label, "11/02");
}

// The two charts, drawn by the chart library opened for them: the minutes of every day as bars,
// speed and accuracy of the studied days as lines with their point symbols.
TEST_F(StatsPageTest, ChartsPlotTheDaysOfTheOverview) {
    now = statstest::newYorkMs(2025, 3, 10, 12, 0);
    app->update([](apptypes::SaveData &s) {
        s.progress.history = {
            statstest::attemptAt(statstest::newYorkMs(2025, 3, 8, 9, 0), Skill::vocab, 120, 30, 90),
            statstest::attemptAt(statstest::newYorkMs(2025, 3, 9, 12, 0), Skill::vocab, 60, 40, 95),
            statstest::attemptAt(statstest::newYorkMs(2025, 3, 9, 13, 0), Skill::vocab, 180, 50,
                                 85)};
    });
    open();
    const platform::charts::ChartKit *kit = platform::charts::chartKit();
    ASSERT_NE(kit, nullptr);
    EXPECT_TRUE(platform::charts::chartLibraryOpen());
    const auto &vm = page->overview()->model();
    const QWidget *host = page->overview()->findChild<QWidget *>("charts");
    ASSERT_NE(host, nullptr);
    const auto views = host->findChildren<QGraphicsView *>();
    ASSERT_EQ(views.size(), 2);

    QList<QPointF> minutes, wpm, acc;
    for (std::size_t i = 0; i < vm.chart.size(); ++i) {
        minutes << QPointF(double(i), vm.chart[i].minutes);
        if (vm.chart[i].studied) {
            wpm << QPointF(double(i), double(vm.chart[i].wpm));
            acc << QPointF(double(i), double(vm.chart[i].acc));
        }
    }
    ASSERT_EQ(acc.size(), 2); // two days studied
    EXPECT_EQ(kit->points(views[0], 0), minutes);
    // Each measure is a line and its point symbols over the same points.
    EXPECT_EQ(kit->points(views[1], 0), wpm);
    EXPECT_EQ(kit->points(views[1], 1), wpm);
    EXPECT_EQ(kit->points(views[1], 2), acc);
    EXPECT_EQ(kit->points(views[1], 3), acc);
    EXPECT_TRUE(kit->points(views[1], 4).isEmpty());
    EXPECT_EQ(views[0]->height(), views[1]->height());
}

// A round of 1 to 1.8 s has a time but no measured speed: a day or a skill with only such rounds
// counts in no average speed, shows its speed as not measured (read aloud in words) and puts no
// point on the speed line.
TEST_F(StatsPageTest, ASpeedTooShortToMeasureIsNotAveragedShownOrPlotted) {
    using statstest::newYorkMs;
    const auto round = [&](double at, Skill skill, apptypes::Measure measure) {
        now = at;
        app->complete("U03-v-u1", skill, measure, {}, std::nullopt, {});
    };
    round(newYorkMs(2025, 3, 8, 9, 0), Skill::vocab, {4, 4, 1500});
    round(newYorkMs(2025, 3, 8, 9, 5), Skill::grammar, {4, 4, 1500});
    round(newYorkMs(2025, 3, 9, 12, 0), Skill::vocab, {150, 150, 60'000});  // 30 WPM
    round(newYorkMs(2025, 3, 10, 11, 0), Skill::vocab, {200, 200, 60'000}); // 40 WPM
    ASSERT_EQ(app->save().progress.history.front().wpm, 0);
    ASSERT_EQ(app->save().progress.history.front().seconds, 1);
    now = newYorkMs(2025, 3, 10, 12, 0);
    open();
    const auto labelIn = [&](const char *card, const QString &text) -> const QLabel * {
        for (const QLabel *label :
             page->overview()->findChild<QWidget *>(card)->findChildren<QLabel *>())
            if (label->text() == text)
                return label;
        return nullptr;
    };

    const auto &vm = page->overview()->model();
    EXPECT_EQ(vm.tiles[1].value, "3/7");
    EXPECT_EQ(vm.tiles[2].value, "35 WPM"); // the two measured days, not (0 + 30 + 40) / 3
    const std::string grammar = Skill(Skill::grammar).title();
    const auto row = std::find_if(vm.table.rows.begin(), vm.table.rows.end(),
                                  [&](const auto &r) { return r[0] == grammar; });
    ASSERT_NE(row, vm.table.rows.end());
    EXPECT_EQ((*row)[2], "1");
    // The column's one dash, read in words where it stands for a speed not measured.
    EXPECT_EQ((*row)[3], "–");
    EXPECT_EQ((*row)[4], "100%");
    int unmeasured = 0, untried = 0;
    for (const QLabel *cell :
         page->overview()->findChild<QWidget *>("tableCard")->findChildren<QLabel *>()) {
        EXPECT_NE(cell->text(), QStringLiteral("—"));
        if (cell->text() == QStringLiteral("–"))
            ++(cell->accessibleName() == QStringLiteral("Chưa đo được") ? unmeasured : untried);
    }
    EXPECT_EQ(unmeasured, 1); // grammar's speed
    EXPECT_GT(untried, 0);    // the speed and accuracy of skills never tried

    // The speed line leaves out the day without a measured speed; the accuracy line keeps it.
    const QWidget *host = page->overview()->findChild<QWidget *>("charts");
    const auto views = host->findChildren<QGraphicsView *>();
    ASSERT_EQ(views.size(), 2);
    const platform::charts::ChartKit *kit = platform::charts::chartKit();
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->points(views[1], 0), (QList<QPointF>{{5, 30}, {6, 40}}));
    EXPECT_EQ(kit->points(views[1], 2), (QList<QPointF>{{4, 100}, {5, 100}, {6, 100}}));

    // A skill with no measured speed at all.
    page->setSkill(Skill::grammar);
    settle();
    EXPECT_EQ(page->overview()->model().tiles[2].value, "–");
    const QLabel *tile = labelIn("statsTiles", "–");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->accessibleName(), "Chưa đo được");
}

// Under a minute of study, and an accuracy of 0: the value ticks still tell the bars apart.
TEST_F(StatsPageTest, ValueTicksNeverReadTheSame) {
    now = statstest::newYorkMs(2025, 3, 10, 12, 0);
    app->update([](apptypes::SaveData &s) {
        s.progress.history = {
            statstest::attemptAt(statstest::newYorkMs(2025, 3, 10, 9, 0), Skill::vocab, 45, 0, 0)};
    });
    open();
    const platform::charts::ChartKit *kit = platform::charts::chartKit();
    ASSERT_NE(kit, nullptr);
    const auto views =
        page->overview()->findChild<QWidget *>("charts")->findChildren<QGraphicsView *>();
    ASSERT_EQ(views.size(), 2);
    EXPECT_EQ(kit->valueLabels(views[0]), (QStringList{"0.0", "0.2", "0.4", "0.6", "0.8"}));
    EXPECT_EQ(kit->valueLabels(views[1]), (QStringList{"0", "1"}));
}

TEST_F(StatsPageTest, DueButtonStartsTheSkillsReview) {
    const auto refs = sampleRefs();
    ASSERT_GE(refs.size(), 3u);
    app->update([&](apptypes::SaveData &s) {
        for (std::size_t i = 0; i < 3; ++i) {
            kqtyping::Stat st;
            st.n = 2;
            st.m = 1;
            st.d = 0.5;
            st.nextAt = now - 1000;
            s.progress.memory[refs[i]] = st;
        }
        s.prefs.adaptiveHint = false;
        s.prefs.hints["vocab"] = 2;
    });
    open();
    page->setSkill(Skill::vocab);
    settle();
    auto *due = page->overview()->findChild<QAbstractButton *>("dueReviewButton");
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(due->text(), "Ôn 3 cụm Từ vựng");
    ASSERT_NE(page->overview()->findChild<QAbstractButton *>("flexibleReviewButton"), nullptr);
    due->click();
    EXPECT_EQ(app->activeReview(),
              (apptypes::ReviewConfig{Skill::vocab, apptypes::ReviewFocus::due, 20, 2}));
    EXPECT_EQ(app->screen(), app::Screen::typing("review", Skill::vocab));
}

// The history's dividers are the program's one-point lines in the border colour, in the dark
// theme as in the light one.
TEST_F(StatsPageTest, GardenHistoryDividersAreThinBorderLines) {
    const auto themes = hqxthemekit::AppThemeDefinition::loadCatalog(std::nullopt, {});
    const auto dark =
        std::find_if(themes.begin(), themes.end(), [](const auto &t) { return t.id == "aurora"; });
    ASSERT_NE(dark, themes.end());
    context->setTheme(dark->resolved(std::nullopt, std::nullopt));
    root->setPalette(hqxthemekit::themePalette(context->theme(), root->palette()));
    app->update([&](apptypes::SaveData &s) {
        for (const std::string &ref : sampleRefs())
            for (int h = 0; h < 2; ++h)
                s.masteryHistory[ref].push_back({ref + std::to_string(h),
                                                 masteryv2::Date::fromUnixMs(now), 1, 2,
                                                 "gõ đúng, không gợi ý", false});
    });
    app->setStatsTab(app::StatsTab::garden);
    open();
    auto *garden = page->garden();
    ASSERT_EQ(garden->model().detail.history.size(), 2u);
    for (const QFrame *frame : garden->findChildren<QFrame *>())
        EXPECT_NE(frame->frameShape(), QFrame::HLine) << "a frame's line in the text colour";
    const auto dividers = garden->findChildren<designsystem::Divider *>();
    ASSERT_EQ(dividers.size(), 3); // under the stage row and under each entry
    const QColor border = context->theme().color.borderColor();
    for (designsystem::Divider *d : dividers) {
        EXPECT_EQ(d->height(), 1);
        const QImage line = d->grab().toImage();
        EXPECT_EQ(line.pixelColor(line.width() / 2, 0).rgb(), border.rgb());
    }
}

TEST_F(StatsPageTest, GardenSetsStagesByHandAndSharesTheStageFilter) {
    app->setStatsTab(app::StatsTab::garden);
    open();
    auto *garden = page->garden();
    // The sample unit of vocab shows its unstudied items.
    ASSERT_FALSE(garden->model().items.empty());
    EXPECT_EQ(garden->model().items.front().level, 0);
    const std::string first = *garden->model().active;
    // A click selects a tile.
    const std::string second = garden->model().items[1].ref();
    QTest::mouseClick(
        garden->grid(), Qt::LeftButton, {},
        garden->grid()->geometryFor(garden->grid()->width()).tile(1).center().toPoint());
    settle();
    EXPECT_EQ(garden->model().active, second);
    QTest::keyClick(garden, Qt::Key_3, Qt::AltModifier);
    settle();
    EXPECT_EQ(app->save().manualMastery.at(second), 3);
    EXPECT_TRUE(app->save().masteryHistory.at(second).front().isManual);
    QTest::keyClick(garden, Qt::Key_6, Qt::AltModifier);
    QTest::keyClick(garden, Qt::Key_2);
    settle();
    EXPECT_EQ(app->save().manualMastery.at(second), 3);
    EXPECT_FALSE(app->save().manualMastery.contains(first));
    // The stage filter is the coordinator's.
    app->setGardenFilterMastery(3);
    settle();
    ASSERT_EQ(garden->model().items.size(), 1u);
    EXPECT_EQ(garden->model().items.front().ref(), second);
    app->setGardenFilterMastery(5);
    settle();
    EXPECT_TRUE(garden->model().items.empty());
    EXPECT_TRUE(garden->model().detail.empty);
    auto *stages = garden->findChild<hqxthemekit::Segmented *>("gardenStages");
    ASSERT_NE(stages, nullptr);
    emit stages->activated(0);
    EXPECT_EQ(app->gardenFilterMastery(), std::nullopt);
    // Without hand-set stages allowed, Alt+digits do nothing.
    app->update([](apptypes::SaveData &s) { s.prefs.allowManualMastery = false; });
    settle();
    QTest::keyClick(garden, Qt::Key_5, Qt::AltModifier);
    settle();
    EXPECT_EQ(app->save().manualMastery.at(second), 3);
}

TEST_F(StatsPageTest, GardenStacksItsCardsWhenNarrow) {
    app->setStatsTab(app::StatsTab::garden);
    open({1200, 900});
    EXPECT_TRUE(page->garden()->sideBySide());
    root->resize(700, 900);
    settle();
    EXPECT_FALSE(page->garden()->sideBySide());
}

} // namespace

namespace {

TEST_F(StatsPageTest, GardenDetailMarksTheStageInTheAccentAndCentresTheReviewButton) {
    app->setStatsTab(app::StatsTab::garden);
    open();
    auto *garden = page->garden();
    ASSERT_FALSE(garden->model().items.empty());
    const std::string ref = *garden->model().active;
    ASSERT_EQ(garden->model().detail.stage, 0);
    // A phrase never met has no review date.
    auto *next = garden->findChild<QWidget *>("nextReview");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isHidden());

    app->setManualMastery(ref, 2);
    app->setGardenFilterMastery(2); // the item alone, so it stays the active one
    settle();
    ASSERT_EQ(garden->model().active, ref);
    next = garden->findChild<QWidget *>("nextReview");
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->isHidden());
    const QColor accent = hqxthemekit::ThemeContext::of(garden)->theme().color.accentColor();
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        auto *button = garden->findChild<QPushButton *>(QStringLiteral("manualStage%1").arg(n));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->font().bold(), n == 2);
        EXPECT_EQ(button->palette().color(QPalette::ButtonText) == accent, n == 2);
    }
    auto *review = garden->findChild<QPushButton *>("singleReviewButton");
    ASSERT_NE(review, nullptr);
    // Centred in the panel: on the middle of the panel's full-width divider.
    const QWidget *line = nullptr;
    for (const QWidget *d : review->parentWidget()->findChildren<designsystem::Divider *>())
        if (d->parentWidget() == review->parentWidget())
            line = d;
    ASSERT_NE(line, nullptr);
    EXPECT_LT(review->width(), line->width());
    EXPECT_NEAR(review->geometry().center().x(), line->geometry().center().x(), 2);
}

// "Sửa mức:" and its five buttons stand in one row centred in the panel, and the panel's buttons
// take the theme's font at the interface size, at 100 % and at 150 %.
TEST_F(StatsPageTest, GardenManualStagesAreOneCentredRowInTheThemesFont) {
    app->setStatsTab(app::StatsTab::garden);
    open();
    auto *garden = page->garden();
    ASSERT_TRUE(garden->model().allowManual);
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        context->setUiScale(scale);
        settle();
        auto *label = garden->findChild<QWidget *>("manualStageLabel");
        auto *review = garden->findChild<QPushButton *>("singleReviewButton");
        ASSERT_TRUE(label && review);
        const QWidget *line = nullptr;
        for (const QWidget *d : review->parentWidget()->findChildren<designsystem::Divider *>())
            if (d->parentWidget() == review->parentWidget())
                line = d;
        ASSERT_NE(line, nullptr);
        const QWidget *last = nullptr;
        for (int n = 1; n <= 5; ++n) {
            auto *button = garden->findChild<QPushButton *>(QStringLiteral("manualStage%1").arg(n));
            ASSERT_NE(button, nullptr);
            EXPECT_NEAR(button->geometry().center().y(), label->geometry().center().y(), 1) << n;
            EXPECT_EQ(button->font().pixelSize(), qRound(12 * scale)) << n;
            last = button;
        }
        EXPECT_LT(label->geometry().right(), garden->findChild<QWidget *>("manualStage1")->x());
        const int left = label->geometry().left() - line->geometry().left();
        const int right = line->geometry().right() - last->geometry().right();
        EXPECT_GE(left, 0);
        EXPECT_GE(label->width(), label->sizeHint().width()) << "the label is whole";
        EXPECT_NEAR(left, right, 2) << "centred in the panel";
        EXPECT_EQ(review->font().pixelSize(), qRound(13 * scale));
    }
}

} // namespace

namespace {

int pixelsNear(const QImage &image, const QRect &area, const QColor &color) {
    int n = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            n += image.pixelColor(x, y).rgb() == color.rgb();
    return n;
}

// The garden's tiles are one Tab stop after the pickers: the arrows and End move the keyboard over
// them (the tile reached becomes the active item and comes into view, its ring drawn), Alt with a
// digit stages the tile the keyboard is on, and a screen reader reads every tile by its title and
// stage, the focused one as the focus.
TEST_F(StatsPageTest, GardenTilesAreReachedReadAndStagedByKeyboard) {
    app->setStatsTab(app::StatsTab::garden);
    open({1200, 520});
    root->activateWindow();
    QApplication::setActiveWindow(root.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    auto *garden = page->garden();
    auto *grid = garden->grid();
    const auto &items = garden->model().items;
    ASSERT_GT(items.size(), 6u);
    auto *sorts = garden->findChild<hqxthemekit::Segmented *>("gardenSorts");
    ASSERT_NE(sorts, nullptr);
    sorts->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sorts, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    ASSERT_EQ(grid->currentIndex(), 0);

    const int columns = grid->geometryFor(grid->width()).columns;
    ASSERT_GT(columns, 1);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Down);
    const std::size_t reached = std::size_t(1 + columns);
    ASSERT_LT(reached, items.size());
    EXPECT_EQ(grid->currentIndex(), int(reached));
    const std::string ref = garden->model().items[reached].ref();
    QTRY_COMPARE(garden->model().active, std::optional<std::string>(ref));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_3, Qt::AltModifier);
    settle();
    ASSERT_TRUE(app->save().manualMastery.contains(ref));
    EXPECT_EQ(app->save().manualMastery.at(ref), 3);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    // The staged phrase may move in the order; the keyboard stays on it.
    const int at = grid->currentIndex();
    ASSERT_GE(at, 0);
    EXPECT_EQ(garden->model().items[std::size_t(at)].ref(), ref);

    // The ring on the tile the keyboard is on, none on its neighbour.
    const QColor accent = context->theme().color.accentColor();
    const auto geometry = grid->geometryFor(grid->width());
    const QImage shot = grid->grab().toImage();
    const QRect onTile = geometry.tile(std::size_t(at)).toAlignedRect();
    const QRect besideTile = geometry.tile(std::size_t(at == 0 ? 1 : at - 1)).toAlignedRect();
    EXPECT_GT(pixelsNear(shot, onTile, accent), onTile.height());
    EXPECT_LT(pixelsNear(shot, besideTile, accent), besideTile.height() / 4);

    // A screen reader sees every tile and the focused one.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_FALSE(list->text(QAccessible::Name).isEmpty());
    ASSERT_EQ(list->childCount(), int(garden->model().items.size()));
    QAccessibleInterface *tile = list->child(at);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->role(), QAccessible::ListItem);
    EXPECT_TRUE(
        tile->text(QAccessible::Name).contains(garden->model().items[std::size_t(at)].title()));
    EXPECT_TRUE(tile->state().focused);
    EXPECT_TRUE(tile->state().selected);
    EXPECT_EQ(list->focusChild(), tile);
    EXPECT_FALSE(list->child(at == 0 ? 1 : 0)->state().focused);

    // The last tile comes into the page's view.
    QTest::keyClick(grid, Qt::Key_End);
    const int last = int(garden->model().items.size()) - 1;
    EXPECT_EQ(grid->currentIndex(), last);
    auto *scroll = page->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    const QRect lastTile = geometry.tile(std::size_t(last)).toAlignedRect();
    const QRect inViewport(grid->mapTo(scroll->viewport(), lastTile.topLeft()), lastTile.size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport)) << inViewport.y();
}

} // namespace
