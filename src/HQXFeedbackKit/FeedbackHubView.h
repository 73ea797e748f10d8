#pragma once
// The feedback hub: the survey-credit balance with a refresh button, every open survey with its
// reward and a button that opens its form, the feedback form inline (and a button for a
// standalone copy), and the credit history. It refreshes surveys and credits each time it shows.

#include "HQXFeedbackKit/FeedbackAppearance.h"
#include "HQXFeedbackKit/FeedbackHubModel.h"
#include "HQXFeedbackKit/FeedbackStore.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace hqxfeedbackkit {

class CreditHistoryList;
class FeedbackButton;
class FeedbackCard;

class FeedbackText;
class FeedbackView;

class FeedbackHubView : public QWidget {
    Q_OBJECT

public:
    // `store` none: the shared store. `embedded`: inside a host that draws its own background.
    explicit FeedbackHubView(FeedbackStore *store = nullptr, bool embedded = false,
                             QWidget *parent = nullptr);

    const FeedbackHubViewModel &viewModel() const { return model_; }
    FeedbackView *inlineForm() const { return inlineForm_; }
    QWidget *column() const { return column_; }
    QDialog *sheet() const { return sheet_; }

    // Fetches the feed (forced) and then the credits.
    void refreshAll();
    void joinSurvey(const QString &surveyId);
    void openFeedbackWindow();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void rebuildSurveys();
    void rebuildGrants();

    QPointer<FeedbackStore> store_;
    bool embedded_;
    FeedbackHubViewModel model_;
    FeedbackAppearanceTracker *tracker_ = nullptr;
    QPointer<QDialog> sheet_;

    QWidget *column_;
    QVBoxLayout *columnLayout_;
    FeedbackCard *header_;
    FeedbackButton *headerIcon_;
    FeedbackText *balanceLabel_;
    FeedbackText *balance_;
    FeedbackButton *refresh_;
    FeedbackText *surveysHeading_;
    QWidget *surveys_;
    std::vector<FeedbackHubViewModel::SurveyRow> shownSurveys_;
    FeedbackText *feedbackHeading_;
    FeedbackButton *openWindow_;
    FeedbackCard *formCard_;
    FeedbackView *inlineForm_;
    QWidget *history_;
    FeedbackText *historyHeading_;
    CreditHistoryList *grants_;
};

} // namespace hqxfeedbackkit
