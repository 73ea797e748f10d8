// The survey question card: what each input type draws from the answers and what a tap writes.
#include "HQXFeedbackKit/SurveyQuestionCard.h"
#include "HQXFeedbackKit/FeedbackWidgets.h"
#include "HQXFeedbackKit/SurveyQuestionModel.h"

#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

using namespace hqxfeedbackkit;

namespace {

// Builds a question with the fixed id "q", the key the answer maps below use. The options stand as
// c, a, b, out of alphabetical order, so a test can tell option order from the order of stored
// ids. They are set for every type, also where they play no part.
SurveyQuestion question(SurveyQuestionType type, std::optional<std::int64_t> min = {},
                        std::optional<std::int64_t> max = {}) {
    SurveyQuestion q;
    q.id = "q";
    q.type = type;
    q.prompt = FeedbackLocalizedText("Câu hỏi", "Question");
    q.min = min;
    q.max = max;
    q.options = std::vector<SurveyOption>{{"c", FeedbackLocalizedText("C")},
                                          {"a", FeedbackLocalizedText("A")},
                                          {"b", FeedbackLocalizedText("B")}};
    return q;
}

// The range includes both ends and may hold at most eleven values; a wider or reversed one gives
// no stars at all rather than a shortened row.
TEST(SurveyQuestionModelTest, StarRangeIsBounded) {
    constexpr auto big = std::numeric_limits<std::int64_t>::max();
    constexpr auto small = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char *name;
        std::optional<std::int64_t> min, max;
        std::vector<std::int64_t> stars;
    };
    // The number of stars is max - min + 1: 0 to 10 gives 11 and passes, 0 to 11 gives 12 and
    // yields none. For the two extremes that difference does not fit into a signed 64-bit integer,
    // so it must not be computed plainly. In the last row, stepping once past the final star would
    // overflow as well.
    const Case cases[] = {
        {"default 1 to 5", {}, {}, {1, 2, 3, 4, 5}},
        {"0 to 3", 0, 3, {0, 1, 2, 3}},
        {"one star", 4, 4, {4}},
        {"eleven values", 0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"max below min: none", 5, 2, {}},
        {"twelve values: none", 0, 11, {}},
        {"a huge range: none", 1, 1'000'000'000, {}},
        {"the extremes: none", small, big, {}},
        {"near the top", big - 2, big, {big - 2, big - 1, big}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(starValues(question(SurveyQuestionType::rating, c.min, c.max)), c.stars);
    }
}

// The number is put in front of the prompt text, while the required mark is only a flag: the
// prompt itself carries no "*", so the card can place it separately.
TEST(SurveyQuestionModelTest, PromptAndRequiredMark) {
    auto q = question(SurveyQuestionType::text);
    q.required = true;
    auto m = makeQuestionCardModel(3, q, {});
    EXPECT_EQ(m.prompt, "3. Câu hỏi");
    EXPECT_TRUE(m.required);
    q.required = false;
    EXPECT_FALSE(makeQuestionCardModel(3, q, {}).required);
}

// tapOption() returns the question's new answer and the test stores it under the question's id, so
// each tap sees the result of the one before.
TEST(SurveyQuestionModelTest, ChoicesWriteTheirAnswers) {
    const auto single = question(SurveyQuestionType::singleChoice);
    SurveyAnswers answers;
    answers.insert_or_assign("q", tapOption(single, answers, "a"));
    answers.insert_or_assign("q", tapOption(single, answers, "b"));
    EXPECT_EQ(answers.at("q"), SurveyAnswerValue::choice("b"));
    answers.insert_or_assign("q", tapOption(single, answers, "b"));
    EXPECT_EQ(answers.at("q"), SurveyAnswerValue::choice("b")) << "no deselection";
    auto m = makeQuestionCardModel(1, single, answers);
    // Index 2 is "b", because the model keeps the question's option order c, a, b.
    EXPECT_EQ(m.options[2].icon, "largecircle.fill.circle");
    EXPECT_TRUE(m.options[2].selected);
    EXPECT_EQ(m.options[0].icon, "circle");

    const auto multiple = question(SurveyQuestionType::multipleChoice);
    answers.clear();
    // Tapped as c, a, b but stored as a, b, c: the ids are kept sorted, neither in tap order nor
    // in option order.
    for (const char *id : {"c", "a", "b"})
        answers.insert_or_assign("q", tapOption(multiple, answers, id));
    EXPECT_EQ(answers.at("q"), SurveyAnswerValue::choices({"a", "b", "c"}));
    // A second tap takes an id out again: {a, b, c} becomes {b, c}, then {c}, then an empty list.
    // The entry for "q" stays in the map, so a required check has to look at the list and not only
    // for the key.
    for (const char *id : {"a", "b", "c"})
        answers.insert_or_assign("q", tapOption(multiple, answers, id));
    EXPECT_EQ(answers.at("q"), SurveyAnswerValue::choices({}));

    // A stored answer of another case counts as nothing selected.
    answers.insert_or_assign("q", SurveyAnswerValue::number(2));
    m = makeQuestionCardModel(1, multiple, answers);
    EXPECT_TRUE(
        std::none_of(m.options.begin(), m.options.end(), [](const auto &o) { return o.selected; }));
}

TEST(SurveyQuestionModelTest, StarsScoresAndText) {
    // Nothing is answered here, so the current value counts as 0. A star is filled when its own
    // value is not above the current one, which fills star 0 alone; the label stays absent until
    // there is an answer.
    const auto zeroToThree = question(SurveyQuestionType::rating, 0, 3);
    auto m = makeQuestionCardModel(1, zeroToThree, {});
    ASSERT_EQ(m.stars.size(), 4u);
    EXPECT_TRUE(m.stars[0].filled) << "star 0 stands for the current 0";
    EXPECT_FALSE(m.stars[1].filled);
    EXPECT_FALSE(m.ratingLabel);

    SurveyAnswers answers{{"q", SurveyAnswerValue::number(4)}};
    // With the default range of 1 to 5, an answer of 4 fills the stars 1, 2, 3 and 4, and the
    // label sets it against the top value.
    m = makeQuestionCardModel(1, question(SurveyQuestionType::rating), answers);
    EXPECT_EQ(m.ratingLabel, QString("4/5"));
    EXPECT_EQ(std::count_if(m.stars.begin(), m.stars.end(), [](auto s) { return s.filled; }), 4);

    // An unanswered score is absent, which must stay distinct from the valid score 0 checked next.
    EXPECT_FALSE(makeQuestionCardModel(1, question(SurveyQuestionType::nps), {}).score);
    answers = {{"q", SurveyAnswerValue::number(0)}};
    // The question's own range of 3 to 4 does not apply to this type: the score 0 lies outside it
    // and is kept.
    m = makeQuestionCardModel(1, question(SurveyQuestionType::nps, 3, 4), answers);
    EXPECT_EQ(m.score, 0);
    EXPECT_EQ(m.npsLow, "Không hài lòng");
    EXPECT_EQ(m.npsHigh, "Rất sẵn lòng giới thiệu");

    answers = {{"q", SurveyAnswerValue::text("xin chào")}};
    EXPECT_EQ(makeQuestionCardModel(1, question(SurveyQuestionType::text), answers).text,
              "xin chào");
}

TEST(SurveyQuestionCardTest, WidgetsFollowTheModelAndReportAnswers) {
    // A service range wider than the card allows draws no stars and cannot crash.
    SurveyQuestionCard wide(question(SurveyQuestionType::rating, 1, 1'000'000));
    EXPECT_TRUE(wide.buttons().empty());

    // The range 5 to 6 is ignored here too; the grid has its eleven buttons, 0 to 10, whatever the
    // service sends.
    SurveyQuestionCard grid(question(SurveyQuestionType::nps, 5, 6));
    ASSERT_EQ(grid.buttons().size(), 11u);
    // Starts empty, and an empty optional equals no answer, so the comparisons below also fail
    // when no signal was sent.
    std::optional<SurveyAnswerValue> got;
    QObject::connect(&grid, &SurveyQuestionCard::answered,
                     [&](const QString &, const SurveyAnswerValue &v) { got = v; });
    grid.apply(makeQuestionCardModel(1, grid.question(), {}), FeedbackAppearance{});
    grid.resize(500, 200);
    grid.show();
    QTest::mouseClick(grid.buttons()[0], Qt::LeftButton);
    EXPECT_EQ(got, SurveyAnswerValue::number(0));
    // One row of eleven.
    EXPECT_EQ(grid.buttons()[0]->y(), grid.buttons()[10]->y());

    SurveyQuestionCard text(question(SurveyQuestionType::text));
    // Feeds each answer back into the card, as a form does. apply() thus runs while the editor's
    // own change is still being reported; if it set the text again and reported that each time,
    // the two would call each other without end.
    QObject::connect(
        &text, &SurveyQuestionCard::answered, [&](const QString &, const SurveyAnswerValue &v) {
            got = v;
            text.apply(makeQuestionCardModel(1, text.question(), {{"q", v}}), FeedbackAppearance{});
        });
    text.apply(makeQuestionCardModel(1, text.question(), {}), FeedbackAppearance{});
    // Changing the text from code raises the editor's change signal just as typing does, so no key
    // events are needed.
    text.editor()->editor()->setPlainText("abc");
    EXPECT_EQ(got, SurveyAnswerValue::text("abc"));
    text.editor()->editor()->clear();
    EXPECT_EQ(got, SurveyAnswerValue::text("")) << "an emptied answer is stored empty";
}

// A required question's "*" stands right after its prompt, on a wide card and on a narrow one
// where the prompt wraps.
TEST(SurveyQuestionCardTest, TheRequiredMarkFollowsThePrompt) {
    // 900 leaves the short prompt on one line; 260 is too narrow for the long one, which wraps.
    for (const int width : {900, 260}) {
        SCOPED_TRACE(width);
        SurveyQuestion q = question(SurveyQuestionType::text);
        q.required = true;
        q.prompt = FeedbackLocalizedText(width > 500 ? "Bạn thích gì?"
                                                     : "Bạn thích điều gì nhất ở bài học hôm nay?");
        SurveyQuestionCard card(q);
        card.apply(makeQuestionCardModel(1, card.question(), {}), FeedbackAppearance{});
        card.resize(width, 300);
        card.show();
        // Lets the layout settle, including the height of the wrapped prompt, before positions are
        // read.
        QCoreApplication::processEvents();
        FeedbackText *mark = nullptr;
        FeedbackText *prompt = nullptr;
        // The texts are found by content. The prompt is matched by a part of it, because the card
        // shows it with its number in front.
        for (auto *t : card.findChildren<FeedbackText *>()) {
            if (t->text() == QStringLiteral("*"))
                mark = t;
            else if (t->text().contains(QStringLiteral("Bạn thích")))
                prompt = t;
        }
        ASSERT_NE(mark, nullptr);
        ASSERT_NE(prompt, nullptr);
        ASSERT_TRUE(mark->isVisible());
        // Together with the next check this allows a gap of 0 to 12 pixels. x() and y() are
        // relative to the parent, so the comparisons hold only while mark and prompt share one.
        EXPECT_LE(mark->x() - (prompt->x() + prompt->width()), 12);
        EXPECT_GE(mark->x(), prompt->x() + prompt->width());
        // Equal tops keep the mark level with the first line, also when the prompt runs over
        // several.
        EXPECT_EQ(mark->y(), prompt->y());
    }
}

} // namespace
