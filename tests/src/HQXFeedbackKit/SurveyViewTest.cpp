// The survey form over the real store and the local feedback service: the required rule over all
// five question types, the submission and the reward card.
#include "HQXFeedbackKit/SurveyView.h"
#include "HQXFeedbackKit/SurveyFormModel.h"
#include "HQXFeedbackKit/SurveyQuestionCard.h"

#include "FeedbackViewFixture.h"

#include <QDialog>
#include <QPlainTextEdit>

using namespace hqxfeedbackkit;
using feedbacktests::FeedbackViewFixture;

namespace {

// Builds a survey that varies only in its reward and questions. The questions are taken by value
// and moved in, so a caller's list is not touched.
Survey surveyOf(std::int64_t reward, std::vector<SurveyQuestion> questions = {}) {
    Survey s;
    s.id = "s";
    s.title = FeedbackLocalizedText("Tiêu đề");
    s.description = FeedbackLocalizedText(QString());
    s.rewardCredits = reward;
    s.questions = std::move(questions);
    return s;
}

// Runs each set of answers through missingRequired() and through the form model, which must agree:
// a missing answer both disables and dims the submit button.
TEST(SurveyFormModelTest, RequiredRule) {
    auto q = [](const char *id, SurveyQuestionType type, bool required) {
        SurveyQuestion question;
        question.id = id;
        question.type = type;
        question.prompt = FeedbackLocalizedText(id);
        question.required = required;
        return question;
    };
    // Three required questions and an optional one; each has its own id, so a case can leave
    // exactly one of them short.
    const SurveyQuestion text = q("t", SurveyQuestionType::text, true);
    const SurveyQuestion multi = q("m", SurveyQuestionType::multipleChoice, true);
    const SurveyQuestion score = q("n", SurveyQuestionType::nps, true);
    const SurveyQuestion optional = q("o", SurveyQuestionType::text, false);
    const Survey s = surveyOf(0, {text, multi, score, optional});
    struct Case {
        const char *name;
        SurveyAnswers answers;
        bool missing;
    };
    // The second and third cases do have an entry for every required question, yet still count as
    // missing: white space is no text, and an empty choice list is no choice. The score 0 is a
    // real answer and must not be taken for an absent one.
    const Case cases[] = {
        {"nothing answered", {}, true},
        {"text of spaces only",
         {{"t", SurveyAnswerValue::text(" \n ")},
          {"m", SurveyAnswerValue::choices({"a"})},
          {"n", SurveyAnswerValue::number(0)}},
         true},
        {"every choice deselected",
         {{"t", SurveyAnswerValue::text("ok")},
          {"m", SurveyAnswerValue::choices({})},
          {"n", SurveyAnswerValue::number(0)}},
         true},
        {"score 0 counts, the optional one is left",
         {{"t", SurveyAnswerValue::text("ok")},
          {"m", SurveyAnswerValue::choices({"a"})},
          {"n", SurveyAnswerValue::number(0)}},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(missingRequired(s, c.answers), c.missing);
        // The last argument says whether the store is sending; false here, so only the answers
        // decide about the button.
        const auto m = makeSurveyFormViewModel(s, {c.answers, {}, {}}, false);
        EXPECT_EQ(m.submitEnabled, !c.missing);
        EXPECT_EQ(m.submitDimmed, c.missing);
    }
}

TEST(SurveyFormModelTest, RewardTextsAndSuccessCard) {
    auto m = makeSurveyFormViewModel(surveyOf(0), {}, false);
    EXPECT_FALSE(m.rewardBadge);
    EXPECT_EQ(m.submitText, "Gửi khảo sát");
    EXPECT_EQ(m.questionCount, "0 câu hỏi");
    EXPECT_TRUE(m.submitEnabled) << "no questions, nothing required";
    EXPECT_FALSE(m.description);

    // While sending, the button is disabled but not dimmed. The two flags are therefore not simply
    // opposites: dimming tells of missing answers only.
    m = makeSurveyFormViewModel(surveyOf(20), {}, true);
    EXPECT_EQ(m.rewardBadge, QString("+20 credit"));
    EXPECT_EQ(m.submitText, "Hoàn thành & Nhận +20 credit");
    EXPECT_FALSE(m.submitEnabled) << "while the store sends";
    EXPECT_FALSE(m.submitDimmed);

    SurveyFormState done;
    // A result in the state turns the form into the success card. The reward and the result both
    // carry the balance 45, so they agree on the line below.
    done.result = SurveySubmissionResult{"r", CreditReward{"g", 5, 45, "sig"}, 45};
    m = makeSurveyFormViewModel(surveyOf(5), done, false);
    EXPECT_TRUE(m.done);
    EXPECT_EQ(m.rewardPill, QString("Bạn vừa được cộng +5 credit"));
    EXPECT_EQ(m.balanceLine, "Tổng số dư hiện tại: 45 credit");
    // A reward of 0 credits drops the pill, while the balance line stays.
    done.result->reward->credits = 0;
    m = makeSurveyFormViewModel(surveyOf(5), done, false);
    EXPECT_FALSE(m.rewardPill);
    EXPECT_EQ(m.balanceLine, "Tổng số dư hiện tại: 45 credit");
}

class SurveyViewTest : public FeedbackViewFixture {};

TEST_F(SurveyViewTest, AnswersAllFiveTypesAndShowsTheReward) {
    configure();
    testsupport::await(store->refreshSurveys(true));
    ASSERT_EQ(store->surveys().size(), 2u);
    QWidget owner;
    owner.resize(700, 500);
    owner.show();
    // presentSheet() hands back the dialog without opening it, so open() follows. The cards are
    // then looked up inside the sheet.
    QDialog *sheet = SurveyView::presentSheet(&owner, store->surveys().front(), store.get());
    sheet->open();
    QCoreApplication::processEvents();
    auto *view = sheet->findChild<SurveyView *>();
    ASSERT_EQ(view->cards().size(), 5u);
    auto *submit = find<FeedbackButton>(sheet, "SubmitButton");
    // Nothing is answered yet, so the required rule keeps the button off from the start.
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_EQ(submit->text(), "Hoàn thành & Nhận +20 credit");
    EXPECT_TRUE(view->cards()[0]->asterisk()->isVisible());

    // Looks the card up anew on each call, in the order of the survey's questions: single choice,
    // multiple choice, rating, score, text.
    auto card = [&](int i) { return view->cards()[std::size_t(i)]; };
    click(card(0)->buttons()[1]); // single: b
    click(card(1)->buttons()[0]); // multiple: c
    click(card(1)->buttons()[1]); // multiple: a
    // The stars begin at 1, so the button at index 3 stands for 4; in the score card below, index
    // and score are the same.
    click(card(2)->buttons()[3]); // rating: 4
    EXPECT_EQ(card(2)->ratingLabel()->text(), "4/5");
    click(card(3)->buttons()[0]); // score 0
    EXPECT_FALSE(submit->isEnabled()) << "the text is still unanswered";
    // Three spaces are reported as an answer but do not satisfy the required rule.
    card(4)->editor()->editor()->setPlainText("   ");
    EXPECT_FALSE(submit->isEnabled()) << "blank text";
    card(4)->editor()->editor()->setPlainText("Thêm bài nghe");
    ASSERT_TRUE(submit->isEnabled());

    click(submit);
    // Submitting is asynchronous: the click only starts it, and the service's record may be read
    // once the result is in the view's state.
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->state().result.has_value(); }));
    ASSERT_EQ(feedback.surveyAnswers().size(), 1u);
    const auto &answers = feedback.surveyAnswers().front()["answers"];
    EXPECT_EQ(answers["q-single"], "b");
    // Tapped as c and then a, but sent sorted, as the question model keeps them.
    EXPECT_EQ(answers["q-multi"], nlohmann::json::array({"a", "c"}));
    EXPECT_EQ(answers["q-rating"], 4);
    // The score 0 must arrive as a number and not be left out as if unanswered.
    EXPECT_EQ(answers["q-nps"], 0);
    EXPECT_EQ(answers["q-text"], "Thêm bài nghe");

    EXPECT_TRUE(find<FeedbackCard>(sheet, "RewardSuccessCard")->isVisible());
    EXPECT_EQ(find<FeedbackButton>(sheet, "RewardPill")->text(), "Bạn vừa được cộng +20 credit");
    EXPECT_EQ(find<FeedbackText>(sheet, "BalanceLine")->text(), "Tổng số dư hiện tại: 20 credit");
    EXPECT_TRUE(store->completedSurveyIDs().contains("s-five"));
    // A QPointer turns null when its object is destroyed, so the deletion after closing can be
    // awaited without touching the dead dialog. From then on sheet, view and submit must not be
    // used.
    QPointer<QDialog> guard(sheet);
    click(find<FeedbackButton>(sheet, "SuccessCloseButton"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
}

TEST_F(SurveyViewTest, AnAlreadyAnsweredSurveyShowsTheServiceMessage) {
    configure();
    testsupport::await(store->refreshSurveys(true));
    // A copy of its own, so the view's survey does not depend on what the store's list does after
    // the submission.
    const Survey second = store->surveys().back();
    // Makes the local service refuse this one survey's responses with status 409 and the error
    // code that the view turns into its message.
    feedback.force("v1/surveys/s-second/responses", 409, R"({"error":"already_submitted"})");
    SurveyView view(second, store.get());
    view.show();
    // Submits directly, without the button. The refusal comes back later, hence the wait for the
    // error text.
    view.submit();
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.state().errorText.has_value(); }));
    EXPECT_EQ(*view.state().errorText, "Bạn đã hoàn thành khảo sát này rồi.");
    EXPECT_TRUE(find<QWidget>(&view, "ErrorLine")->isVisible());
    EXPECT_FALSE(view.state().result);
    // A refusal as already submitted still marks the survey completed in the store, although the
    // form has no result and shows an error.
    EXPECT_TRUE(store->completedSurveyIDs().contains("s-second"));
}

} // namespace
