#pragma once
// The survey form: a header card (reward badge, question count, title, description), one card
// per question, the last submission error and the submit button, which stays disabled while a
// required question is unanswered. A successful submission turns the form into the reward card.

#include "HQXFeedbackKit/FeedbackAppearance.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/SurveyFormModel.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QDialog;
class QVBoxLayout;

namespace hqxfeedbackkit {

class FeedbackButton;
class FeedbackCard;
class FeedbackErrorLine;
class FeedbackIcon;

class FeedbackText;
class SurveyQuestionCard;

class SurveyView : public QWidget {
    Q_OBJECT

public:
    // `store` none: the shared store.
    explicit SurveyView(Survey survey, FeedbackStore *store = nullptr, QWidget *parent = nullptr);

    // The form in a window-modal sheet over `owner`, deleted when closed.
    static QDialog *presentSheet(QWidget *owner, const Survey &survey,
                                 FeedbackStore *store = nullptr);

    const Survey &survey() const { return survey_; }
    const SurveyFormState &state() const { return state_; }
    const SurveyFormViewModel &viewModel() const { return model_; }
    const std::vector<SurveyQuestionCard *> &cards() const { return cards_; }

    void setAnswer(const QString &questionId, const SurveyAnswerValue &answer);
    void submit();

signals:
    void completed(const SurveySubmissionResult &result);
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void dismiss();

    Survey survey_;
    QPointer<FeedbackStore> store_;
    SurveyFormState state_;
    SurveyFormViewModel model_;
    FeedbackAppearanceTracker *tracker_ = nullptr;

    QVBoxLayout *column_;
    FeedbackText *navigationTitle_;
    FeedbackButton *close_;
    QWidget *form_;
    FeedbackCard *header_;
    FeedbackButton *rewardBadge_;
    FeedbackText *questionCount_;
    FeedbackText *title_;
    FeedbackText *description_;
    std::vector<SurveyQuestionCard *> cards_;
    FeedbackErrorLine *errorLine_;
    FeedbackButton *submit_;
    FeedbackCard *success_;
    FeedbackIcon *successIcon_;
    FeedbackText *thanks_;
    FeedbackButton *rewardPill_;
    FeedbackText *balance_;
    FeedbackButton *successClose_;
};

} // namespace hqxfeedbackkit
