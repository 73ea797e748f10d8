/*
 * Computes what a question card shows from the question and the answers so far, and what a tap on
 * an option turns the answer into. Answers are looked up by question id and read only in the form
 * that fits the question's type, so a missing or mismatched answer shows as unanswered. Nothing is
 * stored here: the caller puts tapOption's result into its answers and builds the model again.
 */
#include "HQXFeedbackKit/SurveyQuestionModel.h"

#include "HQXFeedbackKit/FeedbackLocalization.h"
#include "HQXFeedbackKit/FeedbackTexts.h"

#include <algorithm>

namespace hqxfeedbackkit {

namespace {

// The pointer refers into the caller's map and is null when the question has no entry, so it must
// not outlive that entry.
const SurveyAnswerValue *answerOf(const SurveyQuestion &question, const SurveyAnswers &answers) {
    auto it = answers.find(question.id);
    return it == answers.end() ? nullptr : &it->second;
}

// Gives null both for no answer and for an answer of another case, which lets callers make a
// single check.
template <class Case> const Case *caseOf(const SurveyAnswerValue *answer) {
    return answer ? std::get_if<Case>(&answer->value()) : nullptr;
}

} // namespace

std::vector<std::int64_t> starValues(const SurveyQuestion &question) {
    const std::int64_t low = question.min.value_or(1);
    const std::int64_t high = question.max.value_or(5);
    std::vector<std::int64_t> out;
    // Compared as a difference so that extreme bounds cannot overflow.
    if (high < low || static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) >=
                          static_cast<std::uint64_t>(kMaxStars))
        return out;
    // Counts offsets instead of values: with high at the largest 64-bit number, a loop over the
    // values themselves would overflow on its last increment. For 1 to 5, i runs 0 to 4.
    for (std::int64_t i = 0; i <= high - low; ++i)
        out.push_back(low + i);
    return out;
}

QuestionCardModel makeQuestionCardModel(int index, const SurveyQuestion &question,
                                        const SurveyAnswers &answers) {
    const bool english = FeedbackLocalization::isEnglish();
    const SurveyAnswerValue *answer = answerOf(question, answers);
    QuestionCardModel m;
    m.id = question.id;
    m.type = question.type;
    m.prompt = hostText("%lld. %@", {index, question.prompt.resolve(english).toStdString()});
    m.required = question.required;
    switch (question.type) {
    case SurveyQuestionType::singleChoice:
    case SurveyQuestionType::multipleChoice: {
        const bool single = question.type == SurveyQuestionType::singleChoice;
        const auto *choice = caseOf<SurveyAnswerValue::Choice>(answer);
        const auto *choices = caseOf<SurveyAnswerValue::Choices>(answer);
        for (const auto &option : question.options.value_or(std::vector<SurveyOption>{})) {
            const bool selected = single ? (choice && choice->optionId == option.id)
                                         : (choices && choices->optionIds.contains(option.id));
            QString icon = single ? (selected ? QStringLiteral("largecircle.fill.circle")
                                              : QStringLiteral("circle"))
                                  : (selected ? QStringLiteral("checkmark.square.fill")
                                              : QStringLiteral("square"));
            m.options.push_back({option.id, option.label.resolve(english), icon, selected});
        }
        break;
    }
    case SurveyQuestionType::rating: {
        const auto *number = caseOf<SurveyAnswerValue::Number>(answer);
        const std::int64_t current = number ? number->value : 0;
        const auto values = starValues(question);
        // Stars fill cumulatively: a rating of 3 on a 1 to 5 row fills 1, 2 and 3, and the label
        // reads "3/5".
        for (std::int64_t n : values)
            m.stars.push_back({n, n <= current});
        // The empty check protects back(), which is undefined on an empty vector.
        if (current > 0 && !values.empty())
            m.ratingLabel = hostText("%lld/%lld", {current, values.back()});
        break;
    }
    case SurveyQuestionType::nps:
        if (const auto *number = caseOf<SurveyAnswerValue::Number>(answer))
            m.score = number->value;
        m.npsLow = kitText("Không hài lòng");
        m.npsHigh = kitText("Rất sẵn lòng giới thiệu");
        break;
    case SurveyQuestionType::text:
        if (const auto *text = caseOf<SurveyAnswerValue::Text>(answer))
            m.text = text->text;
        break;
    }
    return m;
}

SurveyAnswerValue tapOption(const SurveyQuestion &question, const SurveyAnswers &answers,
                            const QString &optionId) {
    // A second tap on the chosen option returns the same choice, so single choice cannot be
    // cleared by tapping.
    if (question.type != SurveyQuestionType::multipleChoice)
        return SurveyAnswerValue::choice(optionId);
    QStringList ids;
    if (const auto *choices = caseOf<SurveyAnswerValue::Choices>(answerOf(question, answers)))
        ids = choices->optionIds;
    if (ids.contains(optionId))
        ids.removeAll(optionId);
    else
        ids.append(optionId);
    // Sorting makes the answer independent of tap order: c, then a, then b gives a, b, c.
    // Unticking the last option returns an empty list of choices, not a missing answer.
    ids.removeDuplicates();
    std::sort(ids.begin(), ids.end());
    return SurveyAnswerValue::choices(ids);
}

} // namespace hqxfeedbackkit
