#pragma once
// The error of every feedback-service failure: the HTTP status (0 when no answer came or the kit
// raised it itself) and a machine-readable code ("network", "http_500", the service's "error").

#include "Foundation/Result.h"

#include <QString>

#include <optional>

namespace hqxfeedbackkit {

struct FeedbackAPIError {
    int status = 0;
    QString code;

    FeedbackAPIError(int status, QString code) : status(status), code(std::move(code)) {}

    static FeedbackAPIError network() { return {0, QStringLiteral("network")}; }

    // The learner-facing text, chosen by the code alone, in the interface language.
    QString description() const;

    // As an application error: kind Network, the description as text, this error as the detail.
    foundation::Error toError() const;

    bool operator==(const FeedbackAPIError &) const = default;
};

// The FeedbackAPIError an error carries, if any.
std::optional<FeedbackAPIError> feedbackAPIError(const foundation::Error &error);

// What a screen shows for a failure: a FeedbackAPIError's description, else the error's text.
QString describe(const foundation::Error &error);

} // namespace hqxfeedbackkit
