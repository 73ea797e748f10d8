/*
 * Derives everything the survey form shows from the survey, the state so far and whether a send is
 * running, keeping nothing between calls. missingRequired holds the rule that blocks sending, and
 * makeSurveyFormViewModel applies it while filling the texts for both answering and finished
 * forms; `done` tells which applies.
 */
#include "HQXFeedbackKit/SurveyFormModel.h"

#include "HQXFeedbackKit/FeedbackLocalization.h"
#include "HQXFeedbackKit/FeedbackTexts.h"

namespace hqxfeedbackkit {

bool missingRequired(const Survey &survey, const SurveyAnswers &answers) {
    for (const auto &question : survey.questions) {
        if (!question.required)
            continue;
        auto it = answers.find(question.id);
        if (it == answers.end() || it->second.isEmpty())
            return true;
    }
    return false;
}

SurveyFormViewModel makeSurveyFormViewModel(const Survey &survey, const SurveyFormState &state,
                                            bool isSubmitting) {
    const bool english = FeedbackLocalization::isEnglish();
    SurveyFormViewModel m;
    m.navigationTitle = survey.title.resolve(english);
    m.closeText = kitText("Đóng");
    m.done = state.result.has_value();
    // A reward below 1 shows no badge, and the submit text below then leaves out the credits as
    // well.
    if (survey.rewardCredits >= 1)
        m.rewardBadge = hostText("+%lld credit", {survey.rewardCredits});
    m.questionCount = kitText("%lld câu hỏi", {qint64(survey.questions.size())});
    m.title = m.navigationTitle;
    if (const QString d = survey.description.resolve(english); !d.isEmpty())
        m.description = d;
    for (std::size_t i = 0; i < survey.questions.size(); ++i)
        m.cards.push_back(makeQuestionCardModel(int(i) + 1, survey.questions[i], state.answers));
    m.errorText = state.errorText;
    m.submitText = survey.rewardCredits < 1
                       ? kitText("Gửi khảo sát")
                       : kitText("Hoàn thành & Nhận +%lld credit", {survey.rewardCredits});
    // Only missing answers dim the button. During a send it is disabled but not dimmed, so the two
    // flags differ.
    m.submitDimmed = missingRequired(survey, state.answers);
    m.submitEnabled = !m.submitDimmed && !isSubmitting;
    m.submitting = isSubmitting;

    m.thanks = kitText("Cảm ơn bạn đã hoàn thành khảo sát!");
    if (state.result) {
        // The pill needs a reward above 0, while the balance line appears with any result.
        if (state.result->reward && state.result->reward->credits > 0)
            m.rewardPill =
                kitText("Bạn vừa được cộng +%lld credit", {state.result->reward->credits});
        m.balanceLine = kitText("Tổng số dư hiện tại: %lld credit", {state.result->creditBalance});
    }
    return m;
}

} // namespace hqxfeedbackkit
