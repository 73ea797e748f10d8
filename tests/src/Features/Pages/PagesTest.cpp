/*
 * Drives the home page and the skill page by keys, clicks and coordinator updates, then reads the
 * result from the coordinator's state or from what the page shows. Every page is created as a
 * child of the fixture's root, whose teardown deletes it. A change made through app->update
 * reaches the home page by a refresh that waits for the event loop, so a test either lets the loop
 * run or calls refresh() itself. Tests that send real key or mouse events show the window and wait
 * for it first; those that call click() work on a page that is not shown.
 */
#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "HQXThemeKit/ThemedSurfaces.h"
#include "Features/Home/HomePage.h"
#include "Features/Home/HomeParts.h"
#include "KQProgress/AppUpdater.h"
#include "PagesFixture.h"
#include "Features/SkillPage/SkillPage.h"
#include "Features/SkillPage/UnitRowWidget.h"
#include "support/EventLoop.h"
#include "support/ReleaseServer.h"

namespace {

using apptypes::Skill;
using pagestest::PagesFixture;

TEST_F(PagesFixture, ReturnOnHomeStartsTheOfferedUnit) {
    auto *page = new home::HomePage(app, nullptr, root.get());
    (new QVBoxLayout(root.get()))->addWidget(page);
    root->resize(1100, 800);
    root->show();
    QApplication::setActiveWindow(root.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));

    // A copy taken before the key press, since starting the unit may change what the page offers.
    const auto offer = page->view()->model().learnNew.offer;
    ASSERT_TRUE(offer) << "the sample content offers new items";
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Return);

    EXPECT_EQ(app->screen().kind, app::Screen::Kind::typing);
    EXPECT_EQ(app->screen().unit, offer->unitID);
    EXPECT_EQ(app->screen().skill, offer->skill);
    ASSERT_TRUE(app->activeNewBatchUnit());
    EXPECT_EQ(*app->activeNewBatchUnit(), offer->unitID);
    // The batch is only part of the unit's items, so the count is compared with the offer and not
    // with the size of the unit.
    EXPECT_EQ(int(app->activeNewBatchRefs().size()), offer->batchCount);
    // The lesson the study screen opens holds exactly the batch.
    const auto lesson = app->lesson(offer->unitID, offer->skill, std::nullopt, std::nullopt, true);
    ASSERT_TRUE(lesson);
    size_t segments = 0;
    // The batch may be spread over several paragraphs, so the segments are summed: paragraphs of
    // 4, 3 and 3 would make a batch of 10.
    for (const auto &para : lesson->paras)
        segments += para.size();
    EXPECT_EQ(int(segments), offer->batchCount);
}

// Three updates in a row set the goal to 11, 12 and 13. The tile still shows 10 right after them
// and 13 once the event loop has run.
TEST_F(PagesFixture, HomeFollowsTheCoordinatorThroughOneCoalescedRefresh) {
    auto *page = new home::HomePage(app, nullptr, root.get());
    const auto before = page->view()->model();
    EXPECT_EQ(before.tiles[1].value, "0/10 phút");
    for (int goal : {11, 12, 13})
        app->update([goal](apptypes::SaveData &s) { s.prefs.goalMinutes = goal; });
    EXPECT_EQ(page->view()->model().tiles[1].value, "0/10 phút"); // not yet: coalesced
    // Gives the event loop a turn so that the waiting refresh runs; without it the page would
    // still show the old model.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->view()->model().tiles[1].value, "0/13 phút");

    // The learn-new card offers the skill last learned from, once that skill has new items.
    app->openLearnNew(Skill::grammar, std::nullopt);
    // Checks the coordinator first, so that a wrong offer below can be put down to the page.
    ASSERT_EQ(app->lastLearnNewSkill(), Skill::grammar);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    const auto offer = page->view()->model().learnNew.offer;
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->skill, Skill::grammar);
}

TEST_F(PagesFixture, GardenStageOpensTheGardenFilteredToIt) {
    auto *page = new home::HomePage(app, nullptr, root.get());
    QAbstractButton *stage = nullptr;
    // Picks the button by its stage number and not by its place in the page, so a new arrangement
    // of the garden does not break the test.
    for (auto *button : page->findChildren<home::GardenStageButton *>())
        if (button->stage() == 4)
            stage = button;
    ASSERT_NE(stage, nullptr);
    stage->click();
    // One click has to set three things together: the filter, the garden tab and the statistics
    // section. With any of them missing the learner would land somewhere else or see every stage.
    EXPECT_EQ(app->gardenFilterMastery(), 4);
    EXPECT_EQ(app->statsTab(), app::StatsTab::garden);
    EXPECT_EQ(app->section().kind, app::Pane::Kind::stats);
}

TEST_F(PagesFixture, TheUpdateCardShowsOnlyWhileAnUpdateIsUnderWayOrFailed) {
    testsupport::ReleaseServer release;
    ASSERT_TRUE(release.start());
    // The server answers 503, so the check ends in the failed state without needing a manifest. It
    // has to be set before check() sends the request.
    release.manifestStatus = 503;
    kqprogress::AppUpdater::Options o;
    o.currentVersion = "1.0.0";
    o.manifestURL = release.manifestURL();
    kqprogress::AppUpdater updater(o);
    auto *page = new home::HomePage(app, nullptr, root.get());
    (new QVBoxLayout(root.get()))->addWidget(page);
    root->show();
    page->setUpdater(&updater);
    // updateCard() may be null while there is nothing to show, so the pointer is tested before the
    // visibility. A missing card and a hidden one both count as not shown.
    const auto shown = [&] { return page->updateCard() && page->updateCard()->isVisible(); };
    EXPECT_FALSE(shown()) << "idle";
    updater.check(false);
    // The answer can only arrive through the event loop, which has not run since check(), so the
    // updater is still checking here.
    EXPECT_FALSE(shown()) << "checking";
    ASSERT_TRUE(testsupport::waitUntil([&] { return !updater.state().busy(); }, 10000));
    EXPECT_EQ(updater.state().kind, kqprogress::AppUpdater::State::Kind::failed);
    ASSERT_NE(page->updateCard(), nullptr);
    EXPECT_TRUE(page->updateCard()->isVisible());
    // It stays through the page's rebuilds.
    app->update([](apptypes::SaveData &s) { s.prefs.goalMinutes = 12; });
    // Rebuilds the page at once, without waiting for the refresh that the update set off.
    page->refresh();
    EXPECT_TRUE(page->updateCard()->isVisible());
}

TEST_F(PagesFixture, SkillRowsRaiseTheStartRequestOrTheLockedOffer) {
    auto *page = new skillpage::SkillPage(app, Skill::vocab, nullptr, root.get());
    (new QVBoxLayout(root.get()))->addWidget(page);
    root->resize(1100, 800);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));

    const auto &rows = page->view()->rowWidgets();
    ASSERT_FALSE(rows.empty());
    skillpage::UnitRowWidget *open = nullptr, *locked = nullptr;
    // Takes the first row of each kind; the two asserts below stop the test if the catalog lacks
    // either.
    for (auto *row : rows) {
        if (row->row().canOpen && !open)
            open = row;
        if (!row->row().canOpen && !locked)
            locked = row;
    }
    ASSERT_TRUE(open);
    ASSERT_TRUE(locked) << "a guest sees locked units in the sample catalog";

    page->view()->scrollArea()->ensureWidgetVisible(open);
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(app->startRequest());
    EXPECT_EQ(app->startRequest()->unit, open->row().unitID);
    EXPECT_EQ(app->startRequest()->skill, Skill::vocab);
    // The request of the open row has to be cleared, or the check after the locked row would find
    // it and fail for the wrong reason.
    app->setStartRequest(std::nullopt);

    page->view()->scrollArea()->ensureWidgetVisible(locked);
    QTest::mouseClick(locked, Qt::LeftButton);
    // A locked row must raise the offer in place of the start request, not in addition to it.
    EXPECT_FALSE(app->startRequest());
    ASSERT_TRUE(app->lockedUnit());
    EXPECT_EQ(*app->lockedUnit(), locked->row().unitID);
}

TEST_F(PagesFixture, SkillButtonsRaiseTheReviewSheetAndTheEditors) {
    auto *page = new skillpage::SkillPage(app, Skill::reading, nullptr, root.get());
    // Finds a button by its exact visible text, so a changed wording makes this return false and
    // fails the caller's assert. It returns right after the click, which also avoids walking on
    // through a list whose buttons the click may have removed.
    const auto press = [&](const char *title) {
        for (auto *b : page->findChildren<QAbstractButton *>())
            if (b->text() == QString::fromUtf8(title)) {
                b->click();
                return true;
            }
        return false;
    };
    ASSERT_TRUE(press("4 mức gợi ý"));
    EXPECT_TRUE(app->showHintLevels());
    ASSERT_TRUE(press("Tuỳ chỉnh dạng bài này"));
    EXPECT_EQ(app->lessonConfigSkill(), "reading");
    EXPECT_TRUE(app->showLessonConfig());
}

TEST_F(PagesFixture, ChangedFiguresUpdateTheRowsInPlace) {
    auto *page = new skillpage::SkillPage(app, Skill::vocab, nullptr, root.get());
    // A copy of the list of pointers, not a reference; a reference would later be compared with
    // itself and always match.
    const auto rowsBefore = page->view()->rowWidgets();
    ASSERT_FALSE(rowsBefore.empty());
    const std::string unit = rowsBefore.front()->row().unitID;
    const auto refs = app->unitRefs(unit, Skill::vocab);
    ASSERT_FALSE(refs.empty());
    // The first item of the unit supplies the first cell of the row's strip, so setting its
    // mastery to 5 must turn strip.front() into 5.
    app->update([&](apptypes::SaveData &s) { s.manualMastery[refs.front()] = 5; });
    page->refresh();
    // Equal pointers in equal order show that the refresh wrote new figures into the existing rows
    // and did not build new ones.
    EXPECT_EQ(page->view()->rowWidgets(), rowsBefore); // the same widgets
    EXPECT_EQ(page->view()->rowWidgets().front()->row().strip.front(), 5);
}

} // namespace
