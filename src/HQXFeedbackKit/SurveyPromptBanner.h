#pragma once
// The compact survey card of one placement: the first open survey with its reward, a close
// button that dismisses it for good, and a button that opens the survey form; with the
// quick-feedback shortcut on, a feedback button too, and an invitation to send feedback when no
// survey is open. With neither it is hidden and takes no space.

#include "HQXFeedbackKit/FeedbackAppearance.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/SurveyPromptBannerModel.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace hqxfeedbackkit {

class FeedbackButton;
class FeedbackIcon;

class FeedbackText;

class SurveyPromptBanner : public QWidget {
    Q_OBJECT

public:
    // `store` none: the shared store.
    SurveyPromptBanner(FeedbackStore *store = nullptr,
                       SurveyPlacement placement = SurveyPlacement::homeBanner,
                       bool showQuickFeedbackShortcut = false, QWidget *parent = nullptr);

    const SurveyPromptBannerViewModel &viewModel() const { return model_; }
    // The open sheet, if any.
    QDialog *sheet() const { return sheet_; }

    // Where the survey button hands its survey; none (the default): the banner opens the
    // survey's sheet itself.
    void setSurveyPresenter(std::function<void(const Survey &)> presenter) {
        presenter_ = std::move(presenter);
    }

    void openSurvey();
    void dismissSurvey();
    void openFeedback();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<FeedbackStore> store_;
    SurveyPlacement placement_;
    bool shortcut_;
    SurveyPromptBannerViewModel model_;
    std::optional<Survey> survey_;
    FeedbackAppearanceTracker *tracker_ = nullptr;
    QPointer<QDialog> sheet_;
    std::function<void(const Survey &)> presenter_;

    QWidget *surveyVariant_;
    FeedbackButton *gift_;
    FeedbackText *title_;
    FeedbackButton *rewardPill_;
    FeedbackText *description_;
    FeedbackButton *close_;
    FeedbackButton *surveyButton_;
    FeedbackButton *feedbackButton_;
    QWidget *quickVariant_;
    FeedbackIcon *quickIcon_;
    FeedbackText *quickTitle_;
    FeedbackText *quickDetail_;
    FeedbackButton *balancePill_;
    FeedbackButton *quickFeedbackButton_;
};

} // namespace hqxfeedbackkit
