#include "KQProgress/AccountAPI.h"

#include "Foundation/HeaderText.h"
#include "Foundation/ReplyBody.h"
#include "KQProgress/PlatformName.h"
#include "KQProgress/ProgressSync.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <simdjson.h>

namespace kqprogress {

using foundation::Result;
using nlohmann::json;

struct AccountAPI::Link {
    bool cancelled = false;
    QPointer<QNetworkReply> reply;
};

namespace {

tl::unexpected<foundation::Error> failure(const APIError &e) {
    return tl::unexpected(e.toError());
}

// A JSON number with an integral value that fits 64 bits.
std::optional<qint64> integral(const json &v) {
    if (v.is_number_integer())
        return v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                   ? std::nullopt
                   : std::optional<qint64>(v.get<std::int64_t>());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2233720368547758e18 &&
            d < 9.2233720368547758e18)
            return static_cast<qint64>(d);
    }
    return std::nullopt;
}

// UTF-8 of U+D800 to U+DFFF, which simdjson may let through from a "\u" escape.
bool surrogate(std::string_view text) {
    for (auto at = text.find('\xED'); at != std::string_view::npos; at = text.find('\xED', at + 1))
        if (at + 1 < text.size() && (static_cast<unsigned char>(text[at + 1]) & 0xE0) == 0xA0)
            return true;
    return false;
}

// What simdjson's reader lets through and the strict reader refuses: a key repeated inside one
// object, and (with `escapes`, when the text has "\u" escapes at all) a surrogate code point.
class Leftovers {
public:
    explicit Leftovers(bool escapes) : escapes_(escapes) {}

    bool none(simdjson::dom::element e) {
        switch (e.type()) {
        case Type::OBJECT: {
            // The keys of the open objects, innermost last.
            const std::size_t first = keys_.size();
            for (const auto field : simdjson::dom::object(e)) {
                keys_.push_back(field.key);
                if ((escapes_ && surrogate(field.key)) ||
                    (worthALook(field.value) && !none(field.value)))
                    return false;
            }
            const auto begin = keys_.begin() + std::ptrdiff_t(first);
            const bool distinct = distinctKeys(begin, keys_.end());
            keys_.erase(begin, keys_.end());
            return distinct;
        }
        case Type::ARRAY:
            for (const simdjson::dom::element item : simdjson::dom::array(e))
                if (worthALook(item) && !none(item))
                    return false;
            return true;
        case Type::STRING:
            return !escapes_ || !surrogate(std::string_view(e));
        default:
            return true;
        }
    }

private:
    using Type = simdjson::dom::element_type;

    // Numbers, booleans and null hold nothing to refuse, nor does a text without escapes.
    bool worthALook(simdjson::dom::element e) const {
        const Type type = e.type();
        return type == Type::OBJECT || type == Type::ARRAY || (escapes_ && type == Type::STRING);
    }

    using Keys = std::vector<std::string_view>::iterator;

    // A record's few keys are compared pair by pair, mostly by length alone; a map's are distinct
    // at a glance when they ascend, as the program writes its maps, and sorted otherwise.
    static bool distinctKeys(Keys begin, Keys end) {
        if (end - begin <= 16) {
            for (Keys a = begin; a != end; ++a)
                for (Keys b = a + 1; b != end; ++b)
                    if (a->size() == b->size() && (a->empty() || a->front() == b->front()) &&
                        *a == *b)
                        return false;
            return true;
        }
        if (std::adjacent_find(
                begin, end, [](std::string_view a, std::string_view b) { return !(a < b); }) == end)
            return true;
        std::sort(begin, end);
        return std::adjacent_find(begin, end) == end;
    }

    bool escapes_;
    std::vector<std::string_view> keys_;
};

// A document to read a pulled text into. The pass hands it back when done with it, and the next
// pull on this thread reads into it again: its buffers are megabytes for a large learner, cheaper
// kept than faulted in afresh. The spare goes with the thread (the sync worker's ends after a
// minute idle).
std::shared_ptr<simdjson::dom::document> spareDocument() {
    struct Spare {
        std::mutex mutex;
        std::unique_ptr<simdjson::dom::document> document;
    };
    thread_local const auto spare = std::make_shared<Spare>();
    std::unique_ptr<simdjson::dom::document> document;
    {
        const std::lock_guard lock(spare->mutex);
        document = std::move(spare->document);
    }
    if (!document)
        document = std::make_unique<simdjson::dom::document>();
    return {document.release(), [spare = spare](simdjson::dom::document *done) {
                std::unique_ptr<simdjson::dom::document> back(done);
                const std::lock_guard lock(spare->mutex);
                if (!spare->document)
                    spare->document = std::move(back);
            }};
}

// The JSON text at `data` (followed by simdjson's padding) read into a document of its own, when
// it is one the strict reader takes, where simdjson is sure; none when it is not, or not surely (a
// number simdjson does not take, nesting past its depth): the strict reader then decides.
std::shared_ptr<const simdjson::dom::document> surelyValid(const char *data, std::size_t size,
                                                          AccountAPI::PullCheck check) {
    // Kept by the sync worker's thread like the on-demand one; its buffers are as large as the
    // text, but only what a text fills is ever touched.
    thread_local simdjson::dom::parser parser;
    auto document = spareDocument();
    simdjson::dom::element root;
    if (parser
            .parse_into_document(*document, reinterpret_cast<const std::uint8_t *>(data), size,
                                 false)
            .get(root))
        return nullptr;
    const bool escapes = std::string_view(data, size).find("\\u") != std::string_view::npos;
    // Repeated keys may be left to the reader; a text with escapes is looked at whole here.
    if ((check == AccountAPI::PullCheck::whole || escapes) && !Leftovers(escapes).none(root))
        return nullptr;
    return document;
}

// The value of the top-level key `key` in the JSON object `body` (its first occurrence): where
// its text lies, and the text read, checked as the strict reader would check it. None when the
// key is not there, when simdjson's on-demand reader does not follow the text, or when the value
// is not surely valid. The rest of the body is for the strict reader.
struct Located {
    std::size_t begin = 0, end = 0;
    std::shared_ptr<const simdjson::dom::document> parsed;
};

std::optional<Located> topLevelValue(const QByteArray &body, std::string_view key,
                                     AccountAPI::PullCheck check) {
    namespace od = simdjson::ondemand;
    // Kept by the sync worker's thread, so that passes close together reuse its index (the
    // worker ends its idle thread, and the parser with it, after a minute).
    thread_local od::parser parser;
    // The reader looks a little past the end: read in place where the array has that room after
    // its text (its capacity also counts room freed at its front).
    simdjson::padded_string copy;
    simdjson::padded_string_view text;
    const auto size = std::size_t(body.size());
    // (Qt 6.4's data_ptr() has no const form; it is only read here, and does not detach.)
    const auto room = std::size_t(const_cast<QByteArray &>(body).data_ptr().freeSpaceAtEnd());
    if (room >= simdjson::SIMDJSON_PADDING) {
        text = simdjson::padded_string_view(body.constData(), size, size + room);
    } else {
        copy = simdjson::padded_string(body.constData(), size);
        text = copy;
    }
    od::document doc;
    od::object object;
    if (parser.iterate(text).get(doc) || doc.get_object().get(object))
        return std::nullopt;
    for (auto field : object) {
        std::string_view name;
        od::value value;
        if (field.unescaped_key().get(name) || field.value().get(value))
            return std::nullopt;
        if (name != key)
            continue;
        od::json_type type;
        if (value.type().get(type))
            return std::nullopt;
        std::string_view raw;
        od::object inner;
        od::array items;
        if (type == od::json_type::object) {
            if (value.get_object().get(inner) || inner.raw_json().get(raw))
                return std::nullopt;
        } else if (type == od::json_type::array) {
            if (value.get_array().get(items) || items.raw_json().get(raw))
                return std::nullopt;
        } else {
            raw = value.raw_json_token(); // with the blanks after it
        }
        while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\n' ||
                                raw.back() == '\r'))
            raw.remove_suffix(1);
        // The on-demand reader only followed the structure: the value is read whole here, in
        // place (the body's padding lies after it).
        auto parsed = surelyValid(raw.data(), raw.size(), check);
        if (!parsed)
            return std::nullopt;
        const auto start = std::size_t(raw.data() - text.data());
        return Located{start, start + raw.size(), std::move(parsed)};
    }
    return std::nullopt;
}

Result<json> parsed(const QByteArray &body) {
    try {
        return foundation::json::parse(std::string_view(body.constData(), body.size()));
    } catch (const foundation::json::ReadError &e) {
        return tl::unexpected(e.toError());
    }
}

template <class T> Result<T> decoded(const QByteArray &body) {
    return foundation::json::decodeText<T>(std::string_view(body.constData(), body.size()));
}

} // namespace

AccountAPI::AccountAPI(QUrl base, QNetworkAccessManager *session)
    : base_(std::move(base)), session_(session) {}

std::shared_ptr<AccountAPI::Link> AccountAPI::linkTo(const QFuture<void> &future) const {
    auto link = std::make_shared<Link>();
    if (!session_)
        return link;
    auto *watcher = new QFutureWatcher<void>(session_);
    QObject::connect(watcher, &QFutureWatcherBase::canceled, watcher, [link] {
        link->cancelled = true;
        if (link->reply)
            link->reply->abort();
    });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
    return link;
}

QUrl AccountAPI::urlFor(const QString &path) const {
    QByteArray url = base_.toEncoded();
    while (url.endsWith('/'))
        url.chop(1);
    for (const auto &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        url += '/' + QUrl::toPercentEncoding(segment);
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

QByteArray AccountAPI::idempotencyKey() {
    return '"' + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toLatin1() + '"';
}

AccountAPI::Outgoing AccountAPI::outgoing(const QByteArray &method, const QString &path,
                                          const std::optional<json> &body,
                                          const std::optional<QString> &token, Headers headers) {
    Outgoing out;
    out.method = method;
    out.path = path;
    if (body) {
        out.body = QByteArray::fromStdString(body->dump());
        out.hasBody = true;
    }
    out.token = token;
    out.headers = std::move(headers);
    return out;
}

void AccountAPI::call(const Outgoing &out, std::shared_ptr<Link> link, Done<Reply> done) const {
    if (!session_ || link->cancelled) {
        done(failure(APIError::network()));
        return;
    }
    QNetworkRequest req(urlFor(out.path));
    req.setTransferTimeout(out.timeoutMs);
    // The bearer token must not follow a redirect to another host.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::SameOriginRedirectPolicy);
    if (out.hasBody)
        req.setRawHeader("content-type", "application/json");
    // A token that could split the header is not sent: the service answers as to no token.
    if (const auto auth = out.token ? foundation::header::bearer(*out.token) : std::nullopt)
        req.setRawHeader("authorization", *auth);
    for (const auto &[name, value] : out.headers)
        req.setRawHeader(name, value);

    QNetworkReply *reply = nullptr;
    if (out.method == "GET")
        reply = session_->get(req);
    else if (out.method == "POST")
        reply = session_->post(req, out.body);
    else if (out.method == "PUT")
        reply = session_->put(req, out.body);
    else
        reply = session_->sendCustomRequest(req, out.method, out.body);
    link->reply = reply;
    auto body = foundation::net::capBody(reply, out.maxReplyBytes);

    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, done = std::move(done)] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!body->complete(reply)) {
            done(failure(APIError{status.isValid() ? status.toInt() : 0,
                                  QStringLiteral("response_too_large")}));
            return;
        }
        const auto error = reply->error();
        // Codes below 100 are failures of the connection itself (refused, time-out, TLS,
        // cancelled); HTTP statuses are read as replies.
        if (!status.isValid() || (error != QNetworkReply::NoError && error < 100)) {
            done(failure(APIError::network()));
            return;
        }
        done(Reply{status.toInt(), body->take()});
    });
}

void AccountAPI::idempotent(Outgoing request, std::shared_ptr<Link> link, Done<Reply> done) const {
    request.headers["idempotency-key"] = idempotencyKey();
    const AccountAPI self = *this;
    call(request, link, [self, request, link, done](Result<Reply> first) {
        if (first || link->cancelled) {
            done(std::move(first));
            return;
        }
        const auto error = APIError::of(first.error());
        if (!error || !error->isNetwork()) {
            done(std::move(first));
            return;
        }
        self.call(request, link, done);
    });
}

// ---- operations

namespace {

// The session of a reply with the expected status.
void sessionOf(const Result<AccountAPI::Reply> &reply, int expected,
               const std::function<void(Result<AuthResult>)> &finish) {
    if (!reply)
        finish(tl::unexpected(reply.error()));
    else if (reply->status != expected)
        finish(failure(APIError::fail(reply->status, reply->body)));
    else
        finish(decoded<AuthResult>(reply->body));
}

void nothingOf(const Result<AccountAPI::Reply> &reply, int expected,
               const std::function<void(Result<void>)> &finish) {
    if (!reply)
        finish(tl::unexpected(reply.error()));
    else if (reply->status != expected)
        finish(failure(APIError::fail(reply->status, reply->body)));
    else
        finish({});
}

std::string utf8(const QString &s) {
    return s.toStdString();
}

} // namespace

APIFuture<AuthResult> AccountAPI::registerAccount(const QString &email,
                                                  const QString &password) const {
    auto op = start<AuthResult>();
    const json body{{"email", utf8(email)},
                    {"password", utf8(password)},
                    {"consent", consentVersion},
                    {"platform", kPlatformName}};
    idempotent(outgoing("POST", QStringLiteral("v1/auth/register"), body, std::nullopt), op.link,
               [op](Result<Reply> r) { sessionOf(r, 201, [op](auto s) { op.finish(s); }); });
    return op.promise->future();
}

APIFuture<AuthResult> AccountAPI::login(const QString &email, const QString &password) const {
    auto op = start<AuthResult>();
    const json body{{"email", utf8(email)}, {"password", utf8(password)}};
    call(outgoing("POST", QStringLiteral("v1/auth/login"), body, std::nullopt), op.link,
         [op](Result<Reply> r) { sessionOf(r, 200, [op](auto s) { op.finish(s); }); });
    return op.promise->future();
}

QFuture<void> AccountAPI::logout(const QString &token, bool everywhere) const {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto link = linkTo(promise->future());
    const QString path =
        everywhere ? QStringLiteral("v1/auth/logout-all") : QStringLiteral("v1/auth/logout");
    call(outgoing("POST", path, std::nullopt, token), link,
         [promise](Result<Reply>) { promise->finish(); });
    return promise->future();
}

APIFuture<void> AccountAPI::sendCode(const QString &email) const {
    auto op = start<void>();
    const json body{{"email", utf8(email)}, {"lang", "vi"}};
    call(outgoing("POST", QStringLiteral("v1/auth/reset/send"), body, std::nullopt), op.link,
         [op](Result<Reply> r) { nothingOf(r, 202, [op](auto s) { op.finish(s); }); });
    return op.promise->future();
}

APIFuture<AuthResult> AccountAPI::reset(const QString &email, const QString &code,
                                        const QString &password) const {
    auto op = start<AuthResult>();
    const json body{{"email", utf8(email)}, {"code", utf8(code)}, {"password", utf8(password)}};
    idempotent(outgoing("POST", QStringLiteral("v1/auth/reset"), body, std::nullopt), op.link,
               [op](Result<Reply> r) { sessionOf(r, 200, [op](auto s) { op.finish(s); }); });
    return op.promise->future();
}

APIFuture<void> AccountAPI::deleteAccount(const QString &token, const QString &password) const {
    auto op = start<void>();
    const json body{{"password", utf8(password)}};
    idempotent(outgoing("DELETE", QStringLiteral("v1/account"), body, token), op.link,
               [op](Result<Reply> r) { nothingOf(r, 204, [op](auto s) { op.finish(s); }); });
    return op.promise->future();
}

namespace {

constexpr std::size_t kBodyPadding = 64;

bool hasBlanks(std::string_view text) {
    for (const char blank : {' ', '\n', '\r', '\t'})
        if (std::memchr(text.data(), blank, text.size()))
            return true;
    return false;
}

// The valid JSON text `value` without the blanks between its tokens, with room after it: a
// reader may look that far past its end instead of copying the megabytes first. A text written
// compactly, as the program writes its own, is only copied.
std::string compactCopy(std::string_view value) {
    std::string copy;
    copy.reserve(value.size() + kBodyPadding);
    if (!hasBlanks(value)) {
        copy.assign(value);
        return copy;
    }
    copy.resize(value.size());
    std::size_t size = 0;
    if (simdjson::minify(value.data(), value.size(), copy.data(), size))
        copy.assign(value);
    else
        copy.resize(size);
    return copy;
}

} // namespace

// The document is most of the answer: its text is handed on as it came, without the blanks
// between tokens, and only the rest is read here.
Result<AccountAPI::Pulled> AccountAPI::pulledFrom(const QByteArray &body, PullCheck check) {
    const std::string_view text(body.constData(), std::size_t(body.size()));
    const auto span = topLevelValue(body, "progress", check);
    QByteArray rest = body;
    if (span)
        rest = body.left(qsizetype(span->begin)) + "null" + body.mid(qsizetype(span->end));
    auto doc = parsed(rest);
    if (!doc)
        return tl::unexpected(doc.error());
    Pulled out;
    if (doc->is_object()) {
        if (auto v = doc->find("version"); v != doc->end())
            out.version = integral(*v).value_or(0);
        if (span) {
            const auto value = text.substr(span->begin, span->end - span->begin);
            if (value != "null") {
                out.body = compactCopy(value);
                out.parsed = span->parsed;
            }
        } else if (auto p = doc->find("progress"); p != doc->end() && !p->is_null()) {
            out.body = p->dump();
        }
    }
    return out;
}

APIFuture<AccountAPI::Pulled> AccountAPI::pull(const QString &token, PullCheck check) const {
    auto op = start<Pulled>();
    Outgoing out = outgoing("GET", QStringLiteral("v1/progress"), std::nullopt, token);
    out.maxReplyBytes = kMaxPullReplyBytes;
    call(out, op.link, [op, check](Result<Reply> r) {
        if (!r)
            return op.finish(tl::unexpected(r.error()));
        if (r->status != 200)
            return op.finish(failure(APIError::fail(r->status, r->body)));
        // A large learner's answer takes a while to take apart: not on the session's
        // thread, but on the one that reads and merges the documents of a pass.
        syncWorker().start(
            [op, check, body = std::move(r->body)] { op.finish(pulledFrom(body, check)); });
    });
    return op.promise->future();
}

APIFuture<qint64> AccountAPI::push(const QString &token, qint64 version,
                                   const QByteArray &body) const {
    auto op = start<qint64>();
    Outgoing out = outgoing("PUT", QStringLiteral("v1/progress"), std::nullopt, token,
                            {{"if-match", '"' + QByteArray::number(version) + '"'}});
    out.body = body;
    out.hasBody = true;
    out.timeoutMs = kPushTimeoutMs;
    call(out, op.link, [op, version](Result<Reply> r) {
        if (!r)
            return op.finish(tl::unexpected(r.error()));
        if (r->status != 200)
            return op.finish(failure(APIError::fail(r->status, r->body)));
        auto doc = parsed(r->body);
        if (!doc)
            return op.finish(tl::unexpected(doc.error()));
        if (doc->is_object()) {
            if (auto v = doc->find("version"); v != doc->end()) {
                if (auto n = integral(*v))
                    return op.finish(*n);
            }
        }
        op.finish(version + 1);
    });
    return op.promise->future();
}

void AccountAPI::events(const QString &token, const nlohmann::ordered_json &events,
                        std::shared_ptr<Link> link, Done<QByteArray> done) const {
    Outgoing out;
    out.method = "POST";
    out.path = QStringLiteral("v1/events");
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["events"] = events;
    out.body = QByteArray::fromStdString(body.dump());
    out.hasBody = true;
    out.token = token;
    out.maxReplyBytes = kMaxEventsReplyBytes;
    call(out, std::move(link), [done](Result<Reply> r) {
        if (!r)
            return done(tl::unexpected(r.error()));
        if (r->status != 200)
            return done(failure(APIError::fail(r->status, r->body)));
        done(std::move(r->body));
    });
}

} // namespace kqprogress
