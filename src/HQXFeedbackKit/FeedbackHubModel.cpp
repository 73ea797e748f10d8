/*
 * Turns the store's surveys, balance, grants and sync state into the strings and flags that the
 * hub view draws. It is one pass that keeps nothing between calls, so the caller builds a fresh
 * model whenever an input changes.
 */
#include "HQXFeedbackKit/FeedbackHubModel.h"

#include "HQXFeedbackKit/FeedbackConfiguration.h"
#include "HQXFeedbackKit/FeedbackLocalization.h"
#include "HQXFeedbackKit/FeedbackTexts.h"

namespace hqxfeedbackkit {

FeedbackHubViewModel
makeFeedbackHubViewModel(const std::vector<Survey> &surveys, std::int64_t creditBalance,
                         const std::vector<CreditGrantRecord> &grants, bool isLoadingSurveys,
                         const std::optional<QString> &lastSyncError, bool serviceSet) {
    const bool english = FeedbackLocalization::isEnglish();
    FeedbackHubViewModel m;
    m.balanceLabel = kitText("Credit tích luỹ từ khảo sát");
    m.balance = hostText("%lld credit", {creditBalance});
    m.refreshText = kitText("Làm mới");
    m.loading = isLoadingSurveys;
    m.surveysHeading = kitText("Khảo sát nhận thưởng");
    m.surveysEmpty = surveys.empty();
    m.emptyTitle = kitText("Hiện chưa có khảo sát mới dành cho bạn.");
    // A service that is not set wins over a sync error, and an error wins over the general
    // explanation. The text is filled in even when there are surveys; the view reads it only while
    // surveysEmpty is true.
    m.emptyDetail = !serviceSet     ? FeedbackConfiguration::notSetText()
                    : lastSyncError ? *lastSyncError
                                    : kitText("Khi có khảo sát mới từ hệ thống, bạn sẽ thấy "
                                              "thông báo ở màn chính và tại đây.");
    for (const auto &survey : surveys) {
        FeedbackHubViewModel::SurveyRow row{survey.id, survey.title.resolve(english), {}, {}};
        // A reward of 0 or less leaves the field unset, and the view then builds no capsule for
        // that row.
        if (survey.rewardCredits >= 1)
            row.reward = hostText("+%lld credit", {survey.rewardCredits});
        // A description that resolves to an empty string stays unset, so the row gets no blank
        // second line.
        if (const QString d = survey.description.resolve(english); !d.isEmpty())
            row.description = d;
        m.surveys.push_back(std::move(row));
    }
    m.joinText = kitText("Tham gia");
    m.feedbackHeading = kitText("Góp ý & Báo lỗi");
    m.openWindowText = kitText("Mở cửa sổ riêng");
    m.showHistory = !grants.empty();
    m.historyHeading = kitText("Lịch sử nhận credit");
    for (const auto &grant : grants)
        m.grants.push_back({grant.id, grant.sourceId, hostText("+%lld credit", {grant.credits})});
    return m;
}

} // namespace hqxfeedbackkit
