// Anonymous milestones of a learner's first steps, queued in "funnel-queue.json" (the newest 200,
// oldest first) and posted in batches of 50 to the telemetry service. Each tracked event starts
// a send of the oldest records; there is no timer and no other retry. Without an endpoint, or
// under a test host unless network in tests is allowed, records are queued and nothing is posted.
// The device is named only by a one-way hash of its id. Main thread only.
#pragma once

#include "Foundation/JsonRead.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QNetworkAccessManager;

namespace kqprogress {

enum class FunnelEvent {
    app_install,
    onboarding_complete,
    aha_action,
    first_lesson_complete,
    session_start,
    community_link_tap,
    client_error,
};

inline constexpr foundation::json::Cases<FunnelEvent, 7> kFunnelEvents{{
    {"app_install", FunnelEvent::app_install},
    {"onboarding_complete", FunnelEvent::onboarding_complete},
    {"aha_action", FunnelEvent::aha_action},
    {"first_lesson_complete", FunnelEvent::first_lesson_complete},
    {"session_start", FunnelEvent::session_start},
    {"community_link_tap", FunnelEvent::community_link_tap},
    {"client_error", FunnelEvent::client_error},
}};

struct FunnelRecord {
    std::string id; // upper-case UUID
    std::string device_hash;
    std::string event;
    std::string platform;
    std::string app_version;
    std::optional<std::map<std::string, std::string>> props;
    std::int64_t at = 0; // milliseconds since 1970

    bool operator==(const FunnelRecord &) const = default;
};

template <class Io> void jsonFields(Io &io, FunnelRecord &r) {
    io.required("id", r.id);
    io.required("device_hash", r.device_hash);
    io.required("event", r.event);
    io.required("platform", r.platform);
    io.required("app_version", r.app_version);
    io.optional("props", r.props);
    io.required("at", r.at);
}

class FunnelTracker : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kQueueLimit = 200;
    static constexpr std::size_t kBatchSize = 50;
    static constexpr int kTimeoutMs = 10 * 1000;
    // The answer is not read; one longer than this is cut off and the batch counts as not sent.
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;
    static constexpr const char *kQueueFile = "funnel-queue.json";

    // `cacheDir` empty: no queue file. `appVersion` none: the application's version, else
    // "0.3.0". `endpoint` none: nothing is ever posted.
    FunnelTracker(const QString &deviceID, const QString &cacheDir, QString platform,
                  std::optional<QString> appVersion, std::optional<QUrl> endpoint,
                  QNetworkAccessManager *session, bool allowNetworkInTests,
                  QObject *parent = nullptr);

    // Lower-case hex of the first 16 bytes of the id's SHA-256 (32 characters).
    static QString hashDevice(const QString &deviceID);

    // Queues one record, writes the queue file and, where posting is allowed, starts a send.
    void track(FunnelEvent event, const std::map<std::string, std::string> &props,
               const QDateTime &now);

    // Posts the oldest 50 records; true when the queue was empty or the batch was accepted
    // (status 200-299), which removes those records (by id; records added meanwhile stay).
    QFuture<bool> flush();

    const std::vector<FunnelRecord> &queue() const { return queue_; }
    const QString &deviceHash() const { return deviceHash_; }
    const QString &appVersion() const { return appVersion_; }

private:
    void writeQueue() const;

    QString deviceHash_;
    QString platform_;
    QString appVersion_;
    std::optional<QUrl> endpoint_;
    QString queuePath_;
    QNetworkAccessManager *session_;
    bool allowNetworkInTests_;
    std::vector<FunnelRecord> queue_;
};

} // namespace kqprogress
