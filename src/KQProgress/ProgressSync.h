// Reconciles a document on this device with the account service's copy: pull the copy and its
// version, merge, push under "if-match" on the pulled version, and after one 412 pull, merge and
// push once more. The run knows nothing of the document: `Coding` turns it into the wire text
// and back, `merge(local, server)` unites two copies (pure, never fails).
//
// A server copy that is present but does not decode ends the run with the decoding error and
// nothing is pushed: pushing over it would lose the server's copy. Decoding, merging and encoding
// run on the sync worker; the network calls and the result on the session's thread. Cancelling
// the run's future aborts the request it waits for.
#pragma once

#include "KQProgress/AccountAPI.h"
#include "KQProgress/FutureWatch.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <string>

namespace kqprogress {

// The one thread that reads, merges and writes the documents of a run, kept a minute after its
// last task: a pass then finds the buffers the last one grew (tens of megabytes for a large
// learner) instead of faulting in fresh ones on whichever pool thread is free.
QThreadPool &syncWorker();

template <class Doc> struct DocumentCoding {
    std::function<foundation::Result<QByteArray>(const Doc &)> encode;
    // The server's text, and that text already read by the pull where it was.
    std::function<foundation::Result<Doc>(const std::string &, const simdjson::dom::document *)>
        decode;
    // True when `decode` refuses a key repeated inside any object of the reading it is handed,
    // as the strict reader does: the pull then leaves that check to it.
    bool decodeRefusesRepeatedKeys = false;
};

class ProgressSync {
public:
    template <class Doc, class Merge>
    static APIFuture<Doc> run(const AccountAPI &api, const QString &token, Doc local, Merge merge,
                              DocumentCoding<Doc> coding);

private:
    template <class Doc> struct Run;
};

template <class Doc> struct ProgressSync::Run : std::enable_shared_from_this<Run<Doc>> {
    using Result = foundation::Result<Doc>;

    AccountAPI api;
    QString token;
    Doc local;
    std::function<Doc(const Doc &, const Doc &)> merge;
    DocumentCoding<Doc> coding;
    bool rePullAllowed = true;
    bool cancelled = false;
    std::shared_ptr<QPromise<Result>> promise;
    QFuture<void> current;

    Run(AccountAPI a) : api(std::move(a)) {}

    void finish(Result result) {
        promise->addResult(std::move(result));
        promise->finish();
    }

    void pull() {
        if (cancelled)
            return finish(tl::unexpected(APIError::network().toError()));
        auto future = api.pull(token, coding.decodeRefusesRepeatedKeys
                                          ? AccountAPI::PullCheck::repeatedKeysByReader
                                          : AccountAPI::PullCheck::whole);
        current = QFuture<void>(future);
        auto self = this->shared_from_this();
        // The server's copy is megabytes for a large learner: moved on, never copied.
        whenFinishedTaking<AccountAPI::Pulled>(
            future, api.session(), [self](auto pulled) { self->pulled(std::move(pulled)); });
    }

    void pulled(foundation::Result<AccountAPI::Pulled> pulled) {
        if (!pulled)
            return finish(tl::unexpected(pulled.error()));
        struct Local {
            foundation::Result<Doc> merged;
            foundation::Result<QByteArray> body;
        };
        auto self = this->shared_from_this();
        QPointer<QObject> context = api.session();
        const qint64 version = pulled->version;
        syncWorker().start([self, context, version, body = std::move(pulled->body),
                            parsed = std::move(pulled->parsed)]() mutable {
            auto out = std::make_shared<Local>(Local{self->mergedWith(body, parsed.get()), {}});
            // The pull's reading is large and no longer needed.
            parsed.reset();
            if (out->merged)
                out->body = self->coding.encode(*out->merged);
            if (!context)
                return;
            QMetaObject::invokeMethod(context, [self, out, version] {
                if (!out->merged)
                    return self->finish(tl::unexpected(out->merged.error()));
                if (!out->body)
                    return self->finish(tl::unexpected(out->body.error()));
                self->push(version, std::move(*out->merged), std::move(*out->body));
            });
        });
    }

    Result mergedWith(const std::optional<std::string> &body,
                      const simdjson::dom::document *parsed) const {
        if (!body)
            return local;
        auto server = coding.decode(*body, parsed);
        if (!server)
            return tl::unexpected(server.error());
        return merge(local, *server);
    }

    void push(qint64 version, Doc merged, QByteArray body) {
        if (cancelled)
            return finish(tl::unexpected(APIError::network().toError()));
        auto future = api.push(token, version, body);
        current = QFuture<void>(future);
        auto self = this->shared_from_this();
        whenFinished<qint64>(future, api.session(),
                             [self, merged = std::move(merged)](auto pushed) mutable {
                                 if (pushed)
                                     return self->finish(std::move(merged));
                                 const auto error = APIError::of(pushed.error());
                                 if (error && error->status == 412 && self->rePullAllowed) {
                                     self->rePullAllowed = false;
                                     return self->pull();
                                 }
                                 self->finish(tl::unexpected(pushed.error()));
                             });
    }
};

template <class Doc, class Merge>
APIFuture<Doc> ProgressSync::run(const AccountAPI &api, const QString &token, Doc local,
                                 Merge merge, DocumentCoding<Doc> coding) {
    auto job = std::make_shared<Run<Doc>>(api);
    job->token = token;
    job->local = std::move(local);
    job->merge = std::move(merge);
    job->coding = std::move(coding);
    job->promise = std::make_shared<QPromise<foundation::Result<Doc>>>();
    job->promise->start();
    const auto future = job->promise->future();
    if (api.session()) {
        std::weak_ptr<Run<Doc>> weak = job;
        whenCancelled(QFuture<void>(future), api.session(), [weak] {
            if (auto run = weak.lock()) {
                run->cancelled = true;
                run->current.cancel();
            }
        });
    }
    job->pull();
    return future;
}

} // namespace kqprogress
