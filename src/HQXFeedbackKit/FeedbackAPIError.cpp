/*
 * Turns a failure code into localized text, and carries the typed error through the application's
 * general error and back. toError() stores the whole object as the detail, which
 * feedbackAPIError() later recovers, so describe() can build the text anew from the code.
 */
#include "HQXFeedbackKit/FeedbackAPIError.h"

#include "Localization/Localization.h"

namespace hqxfeedbackkit {

QString FeedbackAPIError::description() const {
    std::string text;
    if (code == QLatin1String("network"))
        text = l10n::tr("Không kết nối được tới máy chủ phản hồi.");
    else if (code == QLatin1String("already_submitted"))
        text = l10n::tr("Bạn đã hoàn thành khảo sát này rồi.");
    else if (code == QLatin1String("rate_limited"))
        text = l10n::tr("Bạn gửi hơi nhanh, vui lòng thử lại sau ít phút.");
    else if (code == QLatin1String("invalid_email"))
        text = l10n::tr("Địa chỉ email liên hệ chưa hợp lệ.");
    else
        text = l10n::tr("Gửi không thành công (%@).", {code.toStdString()});
    return QString::fromStdString(text);
}

foundation::Error FeedbackAPIError::toError() const {
    return foundation::Error{foundation::ErrorKind::Network, description().toStdString(), *this};
}

std::optional<FeedbackAPIError> feedbackAPIError(const foundation::Error &error) {
    // The pointer form of any_cast gives null, not an exception, when the detail is empty or holds
    // another type.
    if (const auto *e = std::any_cast<FeedbackAPIError>(&error.detail))
        return *e;
    return std::nullopt;
}

QString describe(const foundation::Error &error) {
    if (auto api = feedbackAPIError(error))
        return api->description();
    return QString::fromStdString(error.text);
}

} // namespace hqxfeedbackkit
