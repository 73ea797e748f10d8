/*
 * Turns each service call into one HTTP request and its reply into a typed result. The public
 * methods only choose the verb, the address, the expected status and the decoder; call()
 * serialises the body, sends it and settles a promise once the reply finishes. Failures found on
 * the way, before or after sending, arrive as error values in the future's Result. The address and
 * reply helpers touch no shared state, so they work without a session.
 */
#include "HQXFeedbackKit/HTTPFeedbackTransport.h"

#include "Foundation/ReplyBody.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>

#include <memory>
#include <string_view>

namespace hqxfeedbackkit {

namespace {

using foundation::Result;

// Wraps a result known before anything is sent in a future that is already complete, so callers
// handle early failures and real replies the same way. Without finish() a watcher on the future
// would wait forever.
template <class T> QFuture<Result<T>> finished(Result<T> result) {
    QPromise<Result<T>> promise;
    promise.start();
    promise.addResult(std::move(result));
    promise.finish();
    return promise.future();
}

// The dot in the suffix keeps the match on whole labels: "api.invalid" matches, "notinvalid" does
// not.
bool neverResolves(const QUrl &url) {
    const QString host = url.host().toLower();
    return host == QLatin1String("invalid") || host.endsWith(QLatin1String(".invalid"));
}

// Borrows the bytes without copying, so the view must not outlive the array or a change to it.
std::string_view view(const QByteArray &bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

template <class T> Result<T> decodeRecord(const QByteArray &body) {
    return fjson::decodeText<T>(view(body));
}

} // namespace

HTTPFeedbackTransport::HTTPFeedbackTransport(QNetworkAccessManager *session,
                                             std::chrono::milliseconds timeout)
    : session_(session), timeout_(timeout) {}

QUrl HTTPFeedbackTransport::endpoint(const QUrl &base, const QStringList &segments,
                                     const FeedbackQuery &query) {
    // A query or fragment left on the base would end up in front of the appended path. From here
    // on the address is built as encoded bytes, so escapes already in the base are not encoded
    // twice.
    QByteArray url =
        base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded(QUrl::FullyEncoded);
    // Drops every trailing slash: a base path "/api//" with the segments v1 and feedback gives
    // "/api/v1/feedback".
    while (url.endsWith('/'))
        url.chop(1);
    for (const QString &segment : segments)
        url += '/' + QUrl::toPercentEncoding(segment);
    if (!query.empty()) {
        // std::map keeps the names sorted.
        QByteArray items;
        for (const auto &[name, value] : query) {
            if (!items.isEmpty())
                items += '&';
            // Names and values are encoded separately, so a "&" or "=" inside a value cannot start
            // another item: "a&b" is sent as "a%26b".
            items += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
        }
        url += '?' + items;
    }
    // The bytes are already encoded, so strict parsing takes them as they stand and yields an
    // invalid URL for malformed input rather than a repaired one.
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

bool HTTPFeedbackTransport::standsAsSegment(const QString &id) {
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..");
}

std::int64_t HTTPFeedbackTransport::linkBalance(const QByteArray &body) {
    try {
        const fjson::Json doc = fjson::parse(view(body));
        // A body that is no object or lacks the field falls through to 0, as does one that makes
        // the JSON library throw.
        if (const auto *balance =
                doc.is_object() ? fjson::FieldReader(doc).find("balance") : nullptr)
            return fjson::readInt64(*balance);
    } catch (const nlohmann::json::exception &) {
    }
    return 0;
}

FeedbackAPIError HTTPFeedbackTransport::errorFor(int status, const QByteArray &body) {
    // A body the strict reader refuses (a repeated key too) carries no code.
    const auto doc = fjson::parseOrNothing(view(body)).value_or(nullptr);
    // A refused body was replaced by null, which is no object, so it ends at the fallback below: a
    // 503 with an HTML page gives "http_503". An "error" that is not a string ends there too.
    if (doc.is_object()) {
        const auto it = doc.find("error");
        if (it != doc.end() && it->is_string())
            return {status, QString::fromStdString(it->get<std::string>())};
    }
    return {status, QStringLiteral("http_%1").arg(status)};
}

// Shared path of all requests. A null body means no payload and no content type. `decode` runs
// only for a reply with exactly the `success` status and an unbroken transfer, and must return a
// Result<T>.
template <class T, class Decode>
QFuture<Result<T>> HTTPFeedbackTransport::call(const QByteArray &method, const QUrl &url,
                                               const nlohmann::json *body, int success,
                                               Decode decode) {
    QByteArray payload;
    if (body) {
        // dump() throws on strings that are not valid UTF-8. That becomes an Invalid result here,
        // ahead of the host check, so nothing is sent.
        try {
            payload = QByteArray::fromStdString(body->dump());
        } catch (const nlohmann::json::exception &e) {
            return finished<T>(foundation::fail(foundation::ErrorKind::Invalid, e.what()));
        }
    }
    if (!session_ || neverResolves(url))
        return finished<T>(tl::unexpected(FeedbackAPIError::network().toError()));

    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(timeout_.count()));
    if (body)
        request.setRawHeader("content-type", "application/json");
    QNetworkReply *reply = body ? session_->sendCustomRequest(request, method, payload)
                                : session_->sendCustomRequest(request, method);

    // QPromise cannot be copied, so the handler shares ownership of it. After this function
    // returns the handler holds it alone; if the reply is destroyed unfinished, the promise goes
    // too and cancels the future.
    auto promise = std::make_shared<QPromise<Result<T>>>();
    promise->start();
    auto answer = foundation::net::capBody(reply, kMaxReplyBytes);
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [reply, answer, promise, success, decode] {
            // The manager leaves replies to its user. Deletion is deferred because the reply is
            // still emitting its signal.
            reply->deleteLater();
            const QVariant statusAttribute =
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // 0 stands for no HTTP answer at all, as after a failed connection.
            const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
            // Tested before the status, so an oversized body overrides success and service errors
            // alike: a 200 that passes the cap fails with status 200 and "response_too_large".
            if (!answer->complete(reply)) {
                promise->addResult(tl::unexpected(
                    FeedbackAPIError(status, QStringLiteral("response_too_large")).toError()));
                promise->finish();
                return;
            }
            const QByteArray bytes = status != 0 ? answer->take() : QByteArray();
            // No answer, or a success whose transfer broke off, stays `network`.
            Result<T> result = tl::unexpected(FeedbackAPIError::network().toError());
            // The status is judged before the reply's own error, because Qt also flags 4xx and 5xx
            // answers as errors and their body code would be lost. Any other status fails, even a
            // 2xx: a 200 where 201 is expected, with no "error" in its body, gives "http_200".
            if (status != 0 && status != success)
                result = tl::unexpected(errorFor(status, bytes).toError());
            else if (status == success && reply->error() == QNetworkReply::NoError)
                result = decode(bytes);
            promise->addResult(std::move(result));
            promise->finish();
        });
    return promise->future();
}

QFuture<Result<FeedbackReceipt>>
HTTPFeedbackTransport::submitFeedback(const QUrl &baseURL, const nlohmann::json &payload) {
    return call<FeedbackReceipt>("POST", endpoint(baseURL, {"v1", "feedback"}), &payload, 201,
                                 decodeRecord<FeedbackReceipt>);
}

QFuture<Result<SurveyFeedResponse>>
HTTPFeedbackTransport::fetchSurveys(const QUrl &baseURL, const FeedbackQuery &query) {
    return call<SurveyFeedResponse>("GET", endpoint(baseURL, {"v1", "surveys"}, query), nullptr,
                                    200, decodeRecord<SurveyFeedResponse>);
}

QFuture<Result<SurveySubmissionResult>>
HTTPFeedbackTransport::submitSurveyResponse(const QUrl &baseURL, const QString &surveyId,
                                            const nlohmann::json &payload) {
    if (!standsAsSegment(surveyId))
        return finished<SurveySubmissionResult>(
            tl::unexpected(FeedbackAPIError(0, QStringLiteral("invalid_survey_id")).toError()));
    return call<SurveySubmissionResult>("POST",
                                        endpoint(baseURL, {"v1", "surveys", surveyId, "responses"}),
                                        &payload, 201, decodeRecord<SurveySubmissionResult>);
}

QFuture<Result<CreditSummary>> HTTPFeedbackTransport::fetchCredits(const QUrl &baseURL,
                                                                   const FeedbackQuery &query) {
    return call<CreditSummary>("GET", endpoint(baseURL, {"v1", "credits"}, query), nullptr, 200,
                               decodeRecord<CreditSummary>);
}

QFuture<Result<std::int64_t>> HTTPFeedbackTransport::linkCredits(const QUrl &baseURL,
                                                                 const nlohmann::json &payload) {
    // linkBalance yields a plain number, so the lambda wraps it in a Result. A completed 200
    // therefore counts as success even when its balance cannot be found.
    return call<std::int64_t>(
        "POST", endpoint(baseURL, {"v1", "credits", "link"}), &payload, 200,
        [](const QByteArray &body) -> Result<std::int64_t> { return linkBalance(body); });
}

} // namespace hqxfeedbackkit
