#pragma once
// The survey form as plain values: the required rule and what the form shows while answering,
// sending, after a failure and after success.

#include "HQXFeedbackKit/SurveyQuestionModel.h"

#include <QString>

#include <optional>
#include <vector>

namespace hqxfeedbackkit {

struct SurveyFormState {
    SurveyAnswers answers;
    std::optional<QString> errorText;
    std::optional<SurveySubmissionResult> result;
};

// A required question without an answer, or with an empty one.
bool missingRequired(const Survey &survey, const SurveyAnswers &answers);

struct SurveyFormViewModel {
    QString navigationTitle;
    QString closeText;
    bool done = false;

    std::optional<QString> rewardBadge;
    QString questionCount;
    QString title;
    std::optional<QString> description;
    std::vector<QuestionCardModel> cards;
    std::optional<QString> errorText;
    QString submitText;
    bool submitEnabled = false;
    bool submitDimmed = false;
    bool submitting = false;

    QString thanks;
    std::optional<QString> rewardPill;
    QString balanceLine;

    bool operator==(const SurveyFormViewModel &) const = default;
};

SurveyFormViewModel makeSurveyFormViewModel(const Survey &survey, const SurveyFormState &state,
                                            bool isSubmitting);

} // namespace hqxfeedbackkit
