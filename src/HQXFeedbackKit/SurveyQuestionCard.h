#pragma once
// The card of one survey question: the numbered prompt with its red asterisk when required, and
// the input of the question's type (radio rows, check-box rows, stars, the 0...10 score grid or a
// text editor). Every tap or edit is reported as the question's new answer; the card keeps none.

#include "HQXFeedbackKit/FeedbackAppearance.h"
#include "HQXFeedbackKit/SurveyQuestionModel.h"

#include <QWidget>

#include <vector>

class QGridLayout;
class QVBoxLayout;

namespace hqxfeedbackkit {

class FeedbackButton;
class FeedbackText;
class FeedbackTextEditor;

class SurveyQuestionCard : public QWidget {
    Q_OBJECT

public:
    SurveyQuestionCard(SurveyQuestion question, QWidget *parent = nullptr);

    const SurveyQuestion &question() const { return question_; }
    void apply(const QuestionCardModel &model, const FeedbackAppearance &app);
    const QuestionCardModel &model() const { return model_; }

    // Inputs, in order (options, stars or scores).
    const std::vector<FeedbackButton *> &buttons() const { return buttons_; }
    FeedbackTextEditor *editor() const { return editor_; }
    FeedbackText *ratingLabel() const { return ratingLabel_; }
    FeedbackText *promptText() const { return prompt_; }
    FeedbackText *asterisk() const { return asterisk_; }

signals:
    void answered(const QString &questionId, const SurveyAnswerValue &answer);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SurveyQuestion question_;
    QuestionCardModel model_;
    FeedbackAppearance app_;
    QVBoxLayout *column_;
    FeedbackText *prompt_;
    FeedbackText *asterisk_;
    std::vector<FeedbackButton *> buttons_;
    FeedbackText *ratingLabel_ = nullptr;
    FeedbackText *npsLow_ = nullptr;
    FeedbackText *npsHigh_ = nullptr;
    QGridLayout *grid_ = nullptr;
    FeedbackTextEditor *editor_ = nullptr;
};

} // namespace hqxfeedbackkit
