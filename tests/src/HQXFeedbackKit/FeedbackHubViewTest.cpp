// The feedback hub over the real store: refreshes on showing and on its button, and what it shows
// of the feed, the balance and the history.
#include "HQXFeedbackKit/FeedbackHubView.h"
#include "HQXFeedbackKit/CreditHistoryList.h"
#include "HQXFeedbackKit/FeedbackHubModel.h"
#include "HQXFeedbackKit/FeedbackView.h"
#include "HQXFeedbackKit/SurveyView.h"

#include "FeedbackViewFixture.h"

#include <QAccessible>
#include <QDialog>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSettings>

using namespace hqxfeedbackkit;
using feedbacktests::FeedbackViewFixture;

namespace {

TEST(FeedbackHubModelTest, EmptyFeedRewardsAndHistory) {
    auto m = makeFeedbackHubViewModel({}, 0, {}, false, std::nullopt);
    EXPECT_TRUE(m.surveysEmpty);
    EXPECT_EQ(m.emptyTitle, "Hiện chưa có khảo sát mới dành cho bạn.");
    EXPECT_EQ(m.emptyDetail, "Khi có khảo sát mới từ hệ thống, bạn sẽ thấy thông báo ở màn "
                             "chính và tại đây.");
    EXPECT_FALSE(m.showHistory);
    EXPECT_EQ(makeFeedbackHubViewModel({}, 0, {}, false, QString("Hỏng mạng")).emptyDetail,
              "Hỏng mạng");

    Survey zero, one;
    zero.id = "z";
    zero.rewardCredits = 0;
    one.id = "o";
    one.rewardCredits = 1;
    one.description = FeedbackLocalizedText("Mô tả");
    CreditGrantRecord grant{"g1", "survey", "s-five", 20, "sig", 1};
    m = makeFeedbackHubViewModel({zero, one}, 21, {grant}, true, QString("ignored"));
    EXPECT_FALSE(m.surveysEmpty);
    EXPECT_FALSE(m.surveys[0].reward);
    EXPECT_FALSE(m.surveys[0].description);
    EXPECT_EQ(m.surveys[1].reward, QString("+1 credit"));
    EXPECT_EQ(m.balance, "21 credit");
    ASSERT_TRUE(m.showHistory);
    EXPECT_EQ(m.grants[0].source, "s-five");
    EXPECT_EQ(m.grants[0].credits, "+20 credit");
    EXPECT_TRUE(m.loading);
}

class FeedbackHubViewTest : public FeedbackViewFixture {
protected:
    int count(const QString &prefix) const {
        int n = 0;
        for (const auto &r : server.requests())
            n += r.path.contains(prefix);
        return n;
    }
};

TEST_F(FeedbackHubViewTest, RefreshesOnShowingAndOnItsButton) {
    configure();
    FeedbackHubView hub(store.get(), true);
    hub.resize(1200, 900);
    hub.show();
    // While it loads, the refresh button turns without its text and keeps its name.
    auto *refresh = find<FeedbackButton>(&hub, "RefreshButton");
    ASSERT_NE(refresh, nullptr);
    ASSERT_TRUE(hub.viewModel().loading);
    EXPECT_TRUE(refresh->text().isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(refresh)->text(QAccessible::Name),
              hub.viewModel().refreshText);
    ASSERT_TRUE(testsupport::waitUntil([&] { return count("v1/credits") == 1; }));
    EXPECT_EQ(count("v1/surveys"), 1);
    EXPECT_EQ(hub.viewModel().surveys.size(), 2u);
    EXPECT_NE(find<FeedbackCard>(&hub, "SurveyRow_s-five"), nullptr);
    EXPECT_EQ(find<QWidget>(&hub, "EmptySurveysCard"), nullptr);
    EXPECT_FALSE(find<QWidget>(&hub, "GrantHistory")->isVisible());
    ASSERT_NE(hub.inlineForm(), nullptr);
    EXPECT_TRUE(hub.inlineForm()->isVisible());
    EXPECT_EQ(hub.column()->width(), 820) << "the column stops at 820 and is centred";
    EXPECT_EQ(hub.column()->property("outerPadding").toInt(), 20);

    // Answer one survey, then the refresh button shows the grant and the new balance.
    testsupport::await(store->submitSurvey(store->surveys().front(),
                                           {{"q-single", SurveyAnswerValue::choice("a")}}));
    click(find<FeedbackButton>(&hub, "RefreshButton"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return count("v1/credits") == 2; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return hub.viewModel().showHistory; }));
    EXPECT_TRUE(find<QWidget>(&hub, "GrantHistory")->isVisible());
    auto *grants = find<CreditHistoryList>(&hub, "GrantRows");
    ASSERT_NE(grants, nullptr);
    ASSERT_EQ(grants->rows().size(), 1u);
    EXPECT_EQ(grants->rows(), hub.viewModel().grants);
    // The layout settles over several posted layout requests.
    EXPECT_TRUE(testsupport::waitUntil([&] { return grants->height() == grants->rowHeight(); }))
        << "the layout gives the history its rows: " << grants->height() << " of "
        << grants->rowHeight();
    EXPECT_EQ(find<FeedbackText>(&hub, "Balance")->text(),
              QString("%1 credit").arg(store->creditBalance()));

    click(find<FeedbackButton>(&hub, "JoinButton"));
    ASSERT_NE(hub.sheet(), nullptr);
    EXPECT_EQ(hub.sheet()->objectName(), "SurveySheet");
    hub.sheet()->close();
}

// No feedback service set: the hub and the form say so and where to set one, not that the
// network failed; nothing is sent anywhere.
TEST_F(FeedbackHubViewTest, WithoutAServiceSaysWhereToSetOne) {
    base = QUrl(FeedbackConfiguration::unsetURL);
    configure();
    FeedbackHubView hub(store.get(), true);
    hub.resize(1200, 900);
    hub.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return store->lastSurveySyncError().has_value(); }));
    QCoreApplication::processEvents();
    const QString notSet = FeedbackConfiguration::notSetText();
    EXPECT_TRUE(notSet.contains("“feedbackURL”"));
    EXPECT_TRUE(notSet.contains(QSettings().fileName()));
    auto *detail = find<FeedbackText>(&hub, "EmptyDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->text(), notSet);

    auto *editor = find<QPlainTextEdit>(hub.inlineForm(), "MessageEditor");
    ASSERT_NE(editor, nullptr);
    editor->setPlainText("Nút gửi không chạy");
    click(find<FeedbackButton>(hub.inlineForm(), "SendButton"));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return hub.inlineForm()->state().errorText.has_value(); }));
    EXPECT_EQ(hub.inlineForm()->state().errorText, notSet);
    EXPECT_TRUE(server.requests().empty());
}

// Each reward capsule follows its survey's title, with the row's free space after it; a long
// title keeps its one line while the row has room for it and wraps only in a narrow hub.
TEST_F(FeedbackHubViewTest, TheRewardCapsuleStandsRightAfterTheTitle) {
    const QString longTitle = "Bạn thấy phần luyện nghe và gõ lại câu trong tuần này thế nào?";
    feedback.setFeed(QStringLiteral(R"([
      {"id": "s-short", "app_id": "com.quenwick.views", "title": "Ngắn", "description": "", "questions": [],
       "reward_credits": 5, "placement": "all"},
      {"id": "s-long", "app_id": "com.quenwick.views", "title": "%1", "description": "", "questions": [],
       "reward_credits": 20, "placement": "all"}])")
                         .arg(longTitle)
                         .toUtf8());
    configure();
    FeedbackHubView hub(store.get(), true);
    hub.resize(1200, 900);
    hub.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return hub.viewModel().surveys.size() == 2; }));
    struct Case {
        int hubWidth;
        bool longTitleWraps;
    };
    for (const Case c : {Case{1200, false}, Case{560, true}}) {
        SCOPED_TRACE(c.hubWidth);
        hub.resize(c.hubWidth, 900);
        // The nested layouts settle over a few rounds of posted layout requests.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        for (const QString id : {"s-short", "s-long"}) {
            SCOPED_TRACE(id.toStdString());
            auto *row = find<FeedbackCard>(&hub, "SurveyRow_" + id);
            ASSERT_NE(row, nullptr);
            auto *title = find<FeedbackText>(row, "SurveyTitle");
            auto *capsule = find<FeedbackButton>(row, "RewardCapsule");
            ASSERT_TRUE(title && capsule && capsule->isVisible());
            // Where the title's text ends: its one line, or the width it wraps in.
            const int textWidth =
                std::min(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
            const int titleRight = title->mapTo(row, QPoint(textWidth, 0)).x();
            const int capsuleLeft = capsule->mapTo(row, QPoint(0, 0)).x();
            EXPECT_GE(capsuleLeft, titleRight);
            EXPECT_LE(capsuleLeft - titleRight, 16);
            const int lines = title->height() / title->fontMetrics().lineSpacing();
            EXPECT_EQ(lines > 1, id == "s-long" && c.longTitleWraps) << lines << " lines";
            // The text is shown whole: as wide as it needs, or wrapped.
            if (lines == 1) {
                EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
            }
            if (id == "s-long" && !c.longTitleWraps) {
                EXPECT_GT(title->width(), 420) << "wider than a wrapping text asks for";
            }
        }
        // The short title leaves the rest of its row free, between the capsule and the button.
        auto *row = find<FeedbackCard>(&hub, "SurveyRow_s-short");
        auto *capsule = find<FeedbackButton>(row, "RewardCapsule");
        auto *join = find<FeedbackButton>(row, "JoinButton");
        EXPECT_GT(join->mapTo(row, QPoint(0, 0)).x() -
                      capsule->mapTo(row, QPoint(capsule->width(), 0)).x(),
                  150);
    }
}

TEST_F(FeedbackHubViewTest, AFailedSyncShowsInTheEmptyCard) {
    configure();
    feedback.force("v1/surveys", 500, R"({"error":"boom"})");
    FeedbackHubView hub(store.get(), false);
    hub.show();
    // Each refresh builds a new card, shown a turn of the event loop later, and deletes the old
    // ones later still: the card that counts is the one on screen.
    const auto shownDetail = [&]() -> FeedbackText * {
        for (auto *text : hub.findChildren<FeedbackText *>("EmptyDetail"))
            if (text->isVisible())
                return text;
        return nullptr;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return store->lastSurveySyncError() && shownDetail() &&
               shownDetail()->text() == *store->lastSurveySyncError();
    })) << (shownDetail() ? shownDetail()->text().toStdString() : "no empty card shown");
    EXPECT_EQ(hub.column()->property("outerPadding").toInt(), 24);
}

TEST_F(FeedbackHubViewTest, ScrolledContentLeavesTheBackgroundToTheHost) {
    configure();
    FeedbackHubView hub(store.get(), true);
    FeedbackView form(store.get(), std::nullopt, {}, false);
    SurveyView survey(Survey{}, store.get());
    for (QWidget *view : std::initializer_list<QWidget *>{&hub, &form, &survey}) {
        SCOPED_TRACE(view->metaObject()->className());
        const auto areas = view->findChildren<QScrollArea *>();
        ASSERT_FALSE(areas.isEmpty());
        for (QScrollArea *area : areas) {
            SCOPED_TRACE(area->objectName().toStdString());
            EXPECT_FALSE(area->widget()->autoFillBackground());
            EXPECT_FALSE(area->viewport()->autoFillBackground());
        }
    }
}

} // namespace
