/*
 * Holds the form's rules apart from its widgets: functions that change the state, and
 * makeFeedbackFormViewModel, which turns state and configuration into everything the form
 * displays. firstAppearance fills the state once, and the view model is then computed from it as a
 * whole. Without a configuration the form still works with built-in defaults, but offers no
 * diagnostics preview and no screen capture.
 */
#include "HQXFeedbackKit/FeedbackFormModel.h"

#include "HQXFeedbackKit/FeedbackDiagnosticsCollector.h"
#include "HQXFeedbackKit/FeedbackTexts.h"

namespace hqxfeedbackkit {

bool canSubmit(const QString &message) {
    return !message.trimmed().isEmpty();
}

// Pressing the current rating again clears it: with 3 stars set, pressing 3 gives 0 and pressing 4
// gives 4.
int pressStar(int rating, int value) {
    return rating == value ? 0 : value;
}

std::vector<FeedbackCategoryOption> categoryList(const std::optional<FeedbackConfiguration> &c) {
    return c ? c->categories : FeedbackCategoryOption::defaults();
}

bool ratingShown(const std::optional<FeedbackConfiguration> &c) {
    return c ? c->showRatingInFeedback : true;
}

int attachmentLimit(const std::optional<FeedbackConfiguration> &c) {
    return c ? c->maxAttachments : 2;
}

// Works only once per state, so a form that appears again keeps what the user has chosen and
// typed.
void firstAppearance(FeedbackFormState &state, const std::optional<QString> &initialCategory,
                     const std::optional<FeedbackConfiguration> &c) {
    if (state.didInitFields)
        return;
    state.didInitFields = true;
    const auto categories = categoryList(c);
    // The requested category is not checked against the list; with an unknown id no chip is shown
    // as selected.
    if (initialCategory)
        state.selectedCategory = *initialCategory;
    else
        state.selectedCategory = categories.empty() ? QStringLiteral("bug") : categories.front().id;
    // The contact address is replaced only by a non-empty one, so a missing user or address leaves
    // the field as it was.
    if (c && c->userProvider)
        if (const auto user = c->userProvider(); user && user->email && !user->email->isEmpty())
            state.contactEmail = *user->email;
}

std::optional<FeedbackDiagnostics>
diagnosticsPreview(const std::optional<FeedbackConfiguration> &c,
                   const std::map<QString, QString> &extraContext) {
    if (!c)
        return std::nullopt;
    FeedbackAppContext context = c->contextProvider ? c->contextProvider() : FeedbackAppContext{};
    // Applied after the host's own metadata, so on a shared key the value from extraContext wins.
    for (const auto &[key, value] : extraContext)
        context.metadata[key] = value;
    return FeedbackDiagnosticsCollector::collect(c->appId, context, c->appInfo);
}

// Category, contact address and the diagnostics choice are kept for the next message. Clearing the
// receipt is what brings the form back, because showConfirmation depends on it.
void sendAnother(FeedbackFormState &state) {
    state.message.clear();
    state.rating = 0;
    state.attachments.clear();
    state.receipt.reset();
}

QString sentCategory(const FeedbackFormState &state) {
    return state.selectedCategory.isEmpty() ? QStringLiteral("other") : state.selectedCategory;
}

// May call the host's contextProvider through diagnosticsPreview, so it belongs on the main
// thread.
FeedbackFormViewModel makeFeedbackFormViewModel(const FeedbackFormState &state,
                                                const std::optional<FeedbackConfiguration> &c,
                                                bool isSubmitting, bool embedded,
                                                const std::map<QString, QString> &extraContext) {
    FeedbackFormViewModel m;
    m.navigationTitle = kitText("Góp ý & Báo lỗi");
    m.closeText = kitText("Đóng");
    m.showConfirmation = state.receipt.has_value();

    m.categoryHeading = kitText("Loại phản hồi");
    for (const auto &option : categoryList(c))
        m.chips.push_back({option.id, option.localizedTitle(), option.systemImage,
                           option.id == state.selectedCategory});
    m.ratingVisible = ratingShown(c);
    m.ratingHeading = kitText("Mức độ hài lòng (tuỳ chọn)");
    m.filledStars = state.rating;
    // A rating of 0 means none was given, and the value text then stays unset; a rating of 4 gives
    // "4/5".
    if (state.rating > 0)
        m.ratingValue = hostText("%lld/5", {state.rating});
    m.messageHeading = kitText("Nội dung chi tiết");
    m.messagePlaceholder = kitText("Mô tả lỗi gặp phải, mong muốn cải thiện hoặc góp ý của bạn…");
    m.attachmentLimit = attachmentLimit(c);
    m.attachmentHeading = kitText("Ảnh minh hoạ (tuỳ chọn, tối đa %lld ảnh)", {m.attachmentLimit});
    m.canCaptureScreen = c.has_value();
    m.contactHeading = kitText("Email liên hệ (tuỳ chọn)");
    m.contactPlaceholder = QStringLiteral("ban@example.com");
    m.diagnosticsTitle = kitText("Đính kèm thông tin chẩn đoán");
    m.diagnosticsDetail = kitText("Phiên bản app, hệ điều hành, dòng máy và màn hình đang mở.");
    if (state.includeDiagnostics) {
        // The rows are filled even while the preview is collapsed; previewExpanded carries that
        // state separately.
        if (const auto preview = diagnosticsPreview(c, extraContext)) {
            m.previewVisible = true;
            m.previewRows = preview->summaryLines();
        }
    }
    m.previewTitle = kitText("Xem dữ liệu sẽ gửi");
    m.previewExpanded = state.showDiagnosticsPreview;
    m.errorText = state.errorText;
    m.sending = isSubmitting;
    m.sendText = isSubmitting ? kitText("Đang gửi…") : kitText("Gửi phản hồi");
    m.sendDimmed = !canSubmit(state.message);
    // Dimming follows the message alone. While a written message is being sent the button is
    // disabled but not dimmed, which blocks a second send.
    m.sendEnabled = !m.sendDimmed && !isSubmitting;

    m.confirmationTitle = kitText("Đã gửi phản hồi");
    m.confirmationMessage = kitText("Cảm ơn bạn đã đóng góp ý kiến giúp ứng dụng tốt hơn.");
    if (state.receipt)
        m.receiptLine = hostText("ID: %@", {state.receipt->id.toStdString()});
    m.sendAnotherText = kitText("Gửi phản hồi khác");
    m.doneVisible = !embedded;
    m.doneText = kitText("Xong");
    return m;
}

} // namespace hqxfeedbackkit
