// The self-updater: checks the release feed for a newer version and, on request, downloads its
// package into the install's own downloads folder, checks digest and signature, and hands the
// package's descriptor to the package installer, which unpacks it, swaps the
// installed tree and starts the new copy; then the program quits through `onTerminate`. Every
// step shows in `state`. A store on the main thread; failures become `failed` with the text the
// learner sees, and a failed install leaves the running copy in place.
#pragma once

#include "KQProgress/ReleaseInfo.h"
#include "Platform/Update/PackageInstaller.h"

#include <QCryptographicHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace kqprogress {

class AppUpdater : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind {
            upToDate,    // text: the running version
            available,   // release
            downloading, // progress 0 to 1, text: the release's version
            verifying,   // text: the release's version
            installing,  // text: the release's version
            failed,      // text: the message shown
            idle,
            checking,
        };
        Kind kind = Kind::idle;
        QString text;
        double progress = 0;
        std::optional<ReleaseInfo> release;

        static State upToDate(QString current) { return make(Kind::upToDate, std::move(current)); }
        static State available(ReleaseInfo r) {
            State s = make(Kind::available);
            s.release = std::move(r);
            return s;
        }
        static State downloading(double progress, QString version) {
            State s = make(Kind::downloading, std::move(version));
            s.progress = progress;
            return s;
        }
        static State verifying(QString version) {
            return make(Kind::verifying, std::move(version));
        }
        static State installing(QString version) {
            return make(Kind::installing, std::move(version));
        }
        static State failed(QString message) { return make(Kind::failed, std::move(message)); }
        static State idle() { return {}; }
        static State checking() { return make(Kind::checking); }

        bool busy() const {
            return kind == Kind::checking || kind == Kind::downloading || kind == Kind::verifying ||
                   kind == Kind::installing;
        }
        bool operator==(const State &) const = default;

    private:
        static State make(Kind kind, QString text = {}) {
            State s;
            s.kind = kind;
            s.text = std::move(text);
            return s;
        }
    };

    static constexpr const char *kFeedSetting = "updateFeedURL";
    static constexpr int kCheckTimeoutMs = 15 * 1000;
    // The release manifest is a few hundred bytes: a longer one is abandoned past this.
    static constexpr qint64 kMaxManifestBytes = 64 * 1024;
    static constexpr int kDownloadTimeoutMs = 120 * 1000;
    static constexpr qint64 kPieceSize = 64 * 1024;
    // No manifest may announce a larger package.
    static constexpr qint64 kMaxPackageBytes = qint64(512) * 1024 * 1024;

    struct Options {
        QString currentVersion;                   // empty: the application's version, else "0.0.0"
        QUrl manifestURL;                         // empty: defaultManifestURL()
        QNetworkAccessManager *session = nullptr; // none: one of the updater's own
        std::function<void()> onTerminate;        // none: quit the application
        platformupdate::PackageInstaller::Options installer;
    };

    explicit AppUpdater(Options options, QObject *parent = nullptr);
    ~AppUpdater() override;

    // The setting "updateFeedURL" when set, else "linux-release.json" on the maker's host.
    static QUrl defaultManifestURL();

    const State &state() const { return state_; }
    const QString &currentVersion() const { return currentVersion_; }
    const QUrl &manifestURL() const { return manifestURL_; }

    // Does nothing while busy. A silent check changes `state` only when it finds a newer
    // release.
    void check(bool silent);
    // Does nothing while busy. Ends with `onTerminate` called, or in `failed`.
    void install(const ReleaseInfo &release);

    // True when `a` is newer than `b`: the numbers before the label (missing ones 0), compared
    // in order. Never true when either is not a release version (platformupdate::
    // releaseVersionNumbers: "-5", "1.x", "9.9.9\n", "1.2-../x", over 64 characters).
    static bool isNewer(const QString &a, const QString &b);
    // The package location: `dmg` itself when it has a scheme, else relative to the manifest;
    // none unless it is https (or http, when the manifest itself is http, as a test feed is),
    // on the manifest's host and port, without user information.
    std::optional<QUrl> resolvedURL(const QString &dmg) const;

signals:
    void stateChanged();
    // Every check ends with this, silent or not, whatever it found.
    void checked();

private:
    struct Download;

    bool samePlace(const QUrl &url) const;

    void setState(State value);
    void readPieces(bool atEnd);
    void finishDownload();
    void endInstall(std::optional<QString> failure);

    State state_;
    QString currentVersion_;
    QUrl manifestURL_;
    QNetworkAccessManager *session_;
    std::function<void()> onTerminate_;
    platformupdate::PackageInstaller installer_;
    std::unique_ptr<Download> download_;
};

} // namespace kqprogress
