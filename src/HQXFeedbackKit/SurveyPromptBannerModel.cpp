/*
 * Turns an optional survey, a credit balance and the shortcut flag into the banner's plain values,
 * choosing each survey text by the language setting. A survey takes precedence over quick
 * feedback, and with neither the kind stays none. The feedback button's flag and text are set
 * before that choice, so they are filled for every kind.
 */
#include "HQXFeedbackKit/SurveyPromptBannerModel.h"

#include "HQXFeedbackKit/FeedbackLocalization.h"
#include "HQXFeedbackKit/FeedbackTexts.h"

namespace hqxfeedbackkit {

SurveyPromptBannerViewModel makeSurveyPromptBannerViewModel(const std::optional<Survey> &survey,
                                                            std::int64_t creditBalance,
                                                            bool showQuickFeedbackShortcut) {
    using Kind = SurveyPromptBannerViewModel::Kind;
    SurveyPromptBannerViewModel m;
    m.showFeedbackButton = showQuickFeedbackShortcut;
    m.feedbackButton = kitText("Gửi góp ý");
    if (survey) {
        const bool english = FeedbackLocalization::isEnglish();
        m.kind = Kind::survey;
        m.surveyId = survey->id;
        m.title = survey->title.resolve(english);
        // A reward below 1 leaves the pill unset, so no zero reward is announced; 5 fills the
        // format as "+5 credit".
        if (survey->rewardCredits >= 1)
            m.rewardPill = hostText("+%lld credit", {survey->rewardCredits});
        if (const QString d = survey->description.resolve(english); !d.isEmpty())
            m.description = d;
        m.surveyButton = kitText("Làm khảo sát");
    } else if (showQuickFeedbackShortcut) {
        m.kind = Kind::quickFeedback;
        m.quickTitle = kitText("Góp ý & Báo lỗi");
        m.quickDetail = kitText("Gặp lỗi hoặc có ý tưởng mới? Gửi nhanh cho đội phát triển.");
        if (creditBalance >= 1)
            m.balancePill = hostText("%lld credit", {creditBalance});
    }
    return m;
}

} // namespace hqxfeedbackkit
