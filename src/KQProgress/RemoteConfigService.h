// The study configuration published on the content service: fetched with a conditional request
// ("if-none-match" on the stored tag), checked by the engine before it is accepted, kept in
// memory and in "study-config.cache.json", and handed to every new study session. Its
// "appControl" block says per platform which versions must or should be updated. Refresh
// failures of any kind change nothing and say nothing. A store on the main thread.
#pragma once

#include "Foundation/JsonRead.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace kqprogress {

struct AppControlConfig {
    std::map<std::string, std::string> minSupportedVersion;
    std::map<std::string, std::string> recommendedVersion;
    std::map<std::string, std::string> updateUrl;
    std::map<std::string, bool> featureFlags;

    static AppControlConfig empty() { return {}; }
    bool operator==(const AppControlConfig &) const = default;
};

template <class Io> void jsonFields(Io &io, AppControlConfig &r) {
    io.required("minSupportedVersion", r.minSupportedVersion);
    io.required("recommendedVersion", r.recommendedVersion);
    io.required("updateUrl", r.updateUrl);
    io.required("featureFlags", r.featureFlags);
}

struct UpdateRequirement {
    enum class Kind { recommended, required, none };
    Kind kind = Kind::none;
    QString version;         // the recommended or the minimum version
    std::optional<QUrl> url; // an http or https link, else none

    bool operator==(const UpdateRequirement &) const = default;
};

class RemoteConfigService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kCacheFile = "study-config.cache.json";
    static constexpr int kTimeoutMs = 60 * 1000;
    // The largest document taken; a longer one is abandoned as soon as it passes the cap.
    static constexpr qint64 kMaxDocumentBytes = qint64(1) << 20;

    // `cacheDir` empty: no cache is read or written.
    explicit RemoteConfigService(const QString &cacheDir, QObject *parent = nullptr);

    const std::optional<std::string> &remoteJSON() const { return remoteJSON_; }
    const std::optional<QString> &etag() const { return etag_; }
    const AppControlConfig &appControl() const { return appControl_; }

    // GET base + "/study-config.json"; only a 200 whose UTF-8 body the engine accepts changes
    // anything. The future finishes when the refresh is over; it never fails.
    QFuture<void> refresh(const QUrl &base, QNetworkAccessManager *session);

    UpdateRequirement updateRequirement(const QString &currentVersion,
                                        const QString &platform) const;

    // -1, 0 or 1; the text before any "-" or "+", three dot-separated numbers (missing or
    // unreadable ones count as 0).
    static int compareSemver(const QString &a, const QString &b);
    // The document's "appControl" block; empty when it is missing or incomplete. Never fails.
    static AppControlConfig decodeAppControl(const std::string &document);
    // True when the engine accepts the document.
    static bool accepted(const std::string &document);

signals:
    void remoteJSONChanged();
    void etagChanged();
    void appControlChanged();

private:
    void accept(std::string document, std::optional<QString> etag);
    void setRemoteJSON(std::optional<std::string> value);
    void setEtag(std::optional<QString> value);
    void setAppControl(AppControlConfig value);
    void writeCache() const;

    std::optional<std::string> remoteJSON_;
    std::optional<QString> etag_;
    AppControlConfig appControl_;
    QString cachePath_;
};

} // namespace kqprogress
