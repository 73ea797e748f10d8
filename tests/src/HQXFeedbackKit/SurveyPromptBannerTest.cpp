// The survey banner: what it shows for the store's feed, and a dismissal that outlives a restart.
#include "HQXFeedbackKit/SurveyPromptBanner.h"
#include "HQXFeedbackKit/SurveyPromptBannerModel.h"

#include "FeedbackViewFixture.h"

#include <QDialog>

using namespace hqxfeedbackkit;
using feedbacktests::FeedbackViewFixture;
using Kind = SurveyPromptBannerViewModel::Kind;

namespace {

// Feeds the model function an optional survey, a balance and a flag. Without a survey the flag
// decides between no banner and the quick feedback variant; a survey gives the survey variant even
// with the flag off.
TEST(SurveyPromptBannerModelTest, Variants) {
    Survey s;
    s.id = "s";
    s.title = FeedbackLocalizedText("Khảo sát", "Survey");
    s.description = FeedbackLocalizedText("", "Only in English");
    s.rewardCredits = 0;

    // A balance of 9 does not bring up the banner by itself while the flag is off.
    EXPECT_EQ(makeSurveyPromptBannerViewModel(std::nullopt, 9, false).kind, Kind::none);
    // A balance of 0 leaves the pill out rather than reading "0 credit".
    auto m = makeSurveyPromptBannerViewModel(std::nullopt, 0, true);
    EXPECT_EQ(m.kind, Kind::quickFeedback);
    EXPECT_FALSE(m.balancePill);
    EXPECT_EQ(makeSurveyPromptBannerViewModel(std::nullopt, 3, true).balancePill,
              QString("3 credit"));

    m = makeSurveyPromptBannerViewModel(s, 0, false);
    EXPECT_EQ(m.kind, Kind::survey);
    EXPECT_FALSE(m.rewardPill);
    EXPECT_FALSE(m.description) << "the Vietnamese description is empty";
    EXPECT_FALSE(m.showFeedbackButton);
    // 1 is the smallest reward that earns a pill; the calls above ran with 0 and had none.
    s.rewardCredits = 1;
    EXPECT_EQ(makeSurveyPromptBannerViewModel(s, 0, true).rewardPill, QString("+1 credit"));
}

class SurveyPromptBannerTest : public FeedbackViewFixture {};

// The reward pill follows the title; the free space of a wide banner lies after it.
TEST_F(SurveyPromptBannerTest, TheRewardPillStandsRightAfterTheTitle) {
    configure();
    SurveyPromptBanner banner(store.get(), SurveyPlacement::homeBanner, false);
    banner.resize(900, 200);
    testsupport::await(store->refreshSurveys(true));
    banner.show();
    // Runs the pending layout, so that the positions read below are the final ones.
    QCoreApplication::processEvents();
    auto *title = find<FeedbackText>(&banner, "BannerTitle");
    auto *pill = find<FeedbackButton>(&banner, "RewardPill");
    ASSERT_TRUE(pill->isVisible());
    // Both edges are mapped into the banner's coordinates, since x() alone is relative to each
    // widget's own parent.
    const int titleRight = title->mapTo(&banner, QPoint(title->width(), 0)).x();
    const int pillLeft = pill->mapTo(&banner, QPoint(0, 0)).x();
    EXPECT_GE(pillLeft, titleRight);
    EXPECT_LE(pillLeft - titleRight, 24);
    // Far from the banner's right edge: the space is not the title's.
    EXPECT_GT(banner.width() - pill->mapTo(&banner, QPoint(pill->width(), 0)).x(), 200);
}

TEST_F(SurveyPromptBannerTest, DismissalLastsAcrossARestartAndMovesOn) {
    configure();
    {
        // This banner lives in an inner scope, so it is gone before open() and does not hold the
        // old raw store pointer across the restart.
        SurveyPromptBanner banner(store.get(), SurveyPlacement::homeBanner, false);
        banner.resize(600, 200);
        EXPECT_TRUE(banner.isHidden()) << "nothing fetched yet: no card at all";
        testsupport::await(store->refreshSurveys(true));
        // There was no show() in this scope: the banner appears by itself once the refresh brings
        // a survey.
        ASSERT_TRUE(banner.isVisible());
        EXPECT_EQ(banner.viewModel().surveyId, "s-five");
        EXPECT_EQ(find<FeedbackText>(&banner, "BannerTitle")->maxLines(), 2);
        click(find<FeedbackButton>(&banner, "DismissButton"));
        EXPECT_EQ(banner.viewModel().surveyId, "s-second") << "placement all shows too";
        EXPECT_FALSE(find<FeedbackButton>(&banner, "RewardPill")->isVisible());
    }
    open();
    configure();
    testsupport::await(store->refreshSurveys(true));
    // The last argument is true this time, so that the quick feedback variant can take over when
    // both surveys are dismissed.
    SurveyPromptBanner banner(store.get(), SurveyPlacement::homeBanner, true);
    banner.show();
    // "s-five" would come first again if its dismissal had been lost with the first banner.
    EXPECT_EQ(banner.viewModel().surveyId, "s-second");
    click(find<FeedbackButton>(&banner, "DismissButton"));
    EXPECT_EQ(banner.viewModel().kind, Kind::quickFeedback);
    EXPECT_TRUE(find<FeedbackButton>(&banner, "QuickFeedbackButton")->isVisible());

    click(find<FeedbackButton>(&banner, "QuickFeedbackButton"));
    ASSERT_NE(banner.sheet(), nullptr);
    EXPECT_EQ(banner.sheet()->windowModality(), Qt::WindowModal);
    banner.sheet()->close();
}

TEST_F(SurveyPromptBannerTest, ASurveyAnsweredElsewhereLeavesTheBanner) {
    configure();
    testsupport::await(store->refreshSurveys(true));
    SurveyPromptBanner banner(store.get(), SurveyPlacement::homeBanner, false);
    banner.show();
    click(find<FeedbackButton>(&banner, "TakeSurveyButton"));
    ASSERT_NE(banner.sheet(), nullptr);
    banner.sheet()->close();
    // Answers the last survey, "s-second", straight through the store. The banner stays on
    // "s-five", which also shows that closing the sheet above without submitting did not use that
    // survey up.
    testsupport::await(store->submitSurvey(store->surveys().back(), {}));
    EXPECT_EQ(banner.viewModel().surveyId, "s-five");
    // With the first survey answered too, none is left, and with the flag off the banner hides
    // instead of falling back to quick feedback.
    testsupport::await(store->submitSurvey(store->surveys().front(),
                                           {{"q-single", SurveyAnswerValue::choice("a")}}));
    EXPECT_FALSE(banner.isVisible());
}

} // namespace
