#pragma once
// What the feedback hub shows: the credit balance, the open surveys (or the empty card with the
// last sync error), and the credit history.

#include "HQXFeedbackKit/FeedbackModels.h"

#include <QString>

#include <optional>
#include <vector>

namespace hqxfeedbackkit {

struct FeedbackHubViewModel {
    struct SurveyRow {
        QString id;
        QString title;
        std::optional<QString> reward;
        std::optional<QString> description;
        bool operator==(const SurveyRow &) const = default;
    };
    struct GrantRow {
        QString id;
        QString source;
        QString credits;
        bool operator==(const GrantRow &) const = default;
    };

    QString balanceLabel;
    QString balance;
    QString refreshText;
    bool loading = false;
    QString surveysHeading;
    bool surveysEmpty = true;
    QString emptyTitle;
    QString emptyDetail; // no service set, else the sync error, else the explanation
    std::vector<SurveyRow> surveys;
    QString joinText;
    QString feedbackHeading;
    QString openWindowText;
    bool showHistory = false;
    QString historyHeading;
    std::vector<GrantRow> grants;

    bool operator==(const FeedbackHubViewModel &) const = default;
};

FeedbackHubViewModel
makeFeedbackHubViewModel(const std::vector<Survey> &surveys, std::int64_t creditBalance,
                         const std::vector<CreditGrantRecord> &grants, bool isLoadingSurveys,
                         const std::optional<QString> &lastSyncError, bool serviceSet = true);

} // namespace hqxfeedbackkit
