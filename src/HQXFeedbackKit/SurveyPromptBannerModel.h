#pragma once
// What the survey banner shows: the first open survey of its placement, else (with the
// quick-feedback shortcut on) an invitation to send feedback, else nothing.

#include "HQXFeedbackKit/FeedbackModels.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace hqxfeedbackkit {

struct SurveyPromptBannerViewModel {
    enum class Kind { none, survey, quickFeedback };
    Kind kind = Kind::none;

    QString surveyId;
    QString title;
    std::optional<QString> rewardPill;
    std::optional<QString> description;
    QString surveyButton;

    QString quickTitle;
    QString quickDetail;
    std::optional<QString> balancePill;

    bool showFeedbackButton = false;
    QString feedbackButton;

    bool operator==(const SurveyPromptBannerViewModel &) const = default;
};

SurveyPromptBannerViewModel makeSurveyPromptBannerViewModel(const std::optional<Survey> &survey,
                                                            std::int64_t creditBalance,
                                                            bool showQuickFeedbackShortcut);

} // namespace hqxfeedbackkit
