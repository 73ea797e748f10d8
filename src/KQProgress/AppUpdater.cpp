/*
 * Fetches a release manifest, compares its version with the running one, and downloads, checks and
 * installs the package it describes. A check ends in a new state and a signal that it is over; an
 * install first tests what the manifest says, then takes the installer's lock and creates one
 * `Download` that holds everything until the end. Body bytes are written and hashed piece by piece
 * as they arrive; once the reply finishes, the digest and signature must pass before the package
 * is unpacked and swapped in. From the moment `download_` exists, success and failure alike go
 * through `endInstall`, which empties it, so a null `download_` tells a caller the install is
 * over.
 */
#include "KQProgress/AppUpdater.h"

#include "Foundation/ReplyBody.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kqprogress {

namespace {

using Fault = platformupdate::InstallError::Kind;

constexpr const char *kDefaultManifest = "https://releases.quenwick.invalid/linux-release.json";

QString unreachable() {
    return l10n::qtr("Không kết nối được máy chủ cập nhật. Thử lại sau.");
}

QString generalFailure(const QString &description) {
    return l10n::qtr("Cập nhật không thành công: %@", {description.toStdString()});
}

QString notAManifest() {
    return l10n::qtr("Câu trả lời của máy chủ cập nhật không phải là tệp mô tả bản cập nhật.");
}

// An answer that does not read as a release manifest. The package size is required here: a
// manifest without it is named.
QString unreadable(const foundation::Error &error) {
    // The pointer form of `any_cast` gives null when the detail holds another type, so errors
    // without a field path get the general text.
    const auto *read = std::any_cast<foundation::json::ReadError>(&error.detail);
    if (read && read->path() == "sizeBytes")
        return l10n::qtr("Cập nhật không thành công: tệp mô tả bản cập nhật không ghi kích thước "
                         "tệp cài đặt (sizeBytes).");
    return notAManifest();
}

QString tooLarge() {
    return l10n::qtr("Cập nhật không thành công: tệp tải về lớn hơn kích thước đã báo.");
}

QString digestMismatch() {
    return l10n::qtr("Tệp tải về không khớp mã kiểm tra SHA-256.");
}

QString installFailure(const platformupdate::InstallError &e) {
    // Without a `default`, a compiler that checks enum switches can point out a new kind that has
    // no text here. The kinds that only `break` share the general message, filled with the error's
    // own detail.
    switch (e.kind) {
    case Fault::notInstalled:
        return l10n::qtr("Bản đang chạy chưa được cài đặt nên không tự cập nhật được.");
    case Fault::notWritable:
        return l10n::qtr("Không có quyền ghi vào %@. Hãy cài lại từ gói cài đặt.",
                         {e.detail.toStdString()});
    case Fault::busy:
        return l10n::qtr("Một bản Quenwick khác đang cập nhật. Thử lại sau.");
    case Fault::unsafeFolder:
        return l10n::qtr("Người dùng khác ghi được vào %@ nên bản cài này không tự cập nhật. Hãy "
                         "cài lại từ gói cài đặt.",
                         {e.detail.toStdString()});
    case Fault::badSignature:
        return l10n::qtr("Chữ ký của bản cập nhật không hợp lệ.");
    case Fault::digest:
        return digestMismatch();
    case Fault::unreadable:
        return l10n::qtr("Không mở được gói cập nhật tải về.");
    case Fault::noProgram:
        return l10n::qtr("Không tìm thấy chương trình trong bản cập nhật.");
    case Fault::stageWrite:
        return l10n::qtr("Không chép được bản cập nhật vào thư mục tạm.");
    case Fault::download:
    case Fault::lockFile:
    case Fault::swap:
    case Fault::start:
        break;
    }
    return generalFailure(e.detail);
}

// HTTP status of the reply, or none when it is not an HTTP reply.
std::optional<int> httpStatus(QNetworkReply *reply) {
    const QVariant v = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!v.isValid())
        return std::nullopt;
    return v.toInt();
}

// A reply without an HTTP status does not count as outside, so callers go on to judge it by its
// network error.
bool outside2xx(std::optional<int> status) {
    return status && (*status < 200 || *status > 299);
}

// Whether `reply`, a successful one, announces a body longer than `size`.
bool announcedPastSize(QNetworkReply *reply, qint64 size) {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // Error replies are left out so that a long 404 page is reported by its status rather than as
    // an oversized package. Without a Content-Length the answer is false, and the byte count in
    // `readPieces` enforces the limit instead.
    return !outside2xx(httpStatus(reply)) && length.isValid() && length.toLongLong() > size;
}

struct DigestFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

} // namespace

// The state of one running install, created in `install` once the lock is held and given up in
// `endInstall`. Members are destroyed in reverse order of declaration, so `file` must stay
// declared after `lock`.
struct AppUpdater::Download {
    ReleaseInfo release;
    QString version;
    platformupdate::InstallTree tree;
    std::unique_ptr<platformupdate::UpdateLock> lock; // held to the end of the install
    // A QPointer, because the reply is deleted through the event loop; it turns null then, and
    // `endInstall` and the destructor test it before use.
    QPointer<QNetworkReply> reply;
    std::unique_ptr<platformupdate::DownloadFile> file; // removed before the lock goes
    // Allocation can fail and leave this null; `install` tests for that before initialising the
    // digest.
    std::unique_ptr<EVP_MD_CTX, DigestFree> digest{EVP_MD_CTX_new()};
    // Bytes received but not yet written. Between calls of `readPieces` it holds less than one
    // piece.
    QByteArray buffer;
    // Bytes both written to the file and added to the digest. `written` plus the buffered bytes
    // may not exceed `total`.
    qint64 written = 0;
    qint64 total = 0;
    bool started = false;
};

AppUpdater::AppUpdater(Options options, QObject *parent)
    : QObject(parent), currentVersion_(options.currentVersion), manifestURL_(options.manifestURL),
      session_(options.session), onTerminate_(std::move(options.onTerminate)),
      installer_(std::move(options.installer)) {
    // The version falls back from the option to the application's version and then to "0.0.0", so
    // comparisons and messages have something to work with.
    if (currentVersion_.isEmpty())
        currentVersion_ = QCoreApplication::applicationVersion();
    if (currentVersion_.isEmpty())
        currentVersion_ = QStringLiteral("0.0.0");
    if (manifestURL_.isEmpty())
        manifestURL_ = defaultManifestURL();
    // A session created here is a child of this object and is deleted with it; one passed in is
    // not deleted here.
    if (!session_)
        session_ = new QNetworkAccessManager(this);
    if (!onTerminate_) {
        // Queued, so the quit runs from the event loop after `finishDownload` has returned, not in
        // the middle of it.
        onTerminate_ = [] {
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
        };
    }
}

AppUpdater::~AppUpdater() {
    if (download_ && download_->reply)
        download_->reply->abort();
}

QUrl AppUpdater::defaultManifestURL() {
    // A setting that is missing or holds just spaces counts as unset and gives the built-in
    // address.
    const QString set = QSettings().value(QLatin1String(kFeedSetting)).toString().trimmed();
    return QUrl(set.isEmpty() ? QString::fromLatin1(kDefaultManifest) : set);
}

// Compares number by number, taking missing trailing numbers as 0: {1, 10} is newer than {1, 9},
// while {1, 2} and {1, 2, 0} are equal. If either version cannot be read the answer is false, so
// no update is offered.
bool AppUpdater::isNewer(const QString &a, const QString &b) {
    const auto first = platformupdate::releaseVersionNumbers(a);
    const auto second = platformupdate::releaseVersionNumbers(b);
    if (!first || !second)
        return false;
    const QList<long long> &x = *first;
    const QList<long long> &y = *second;
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const long long p = i < x.size() ? x[i] : 0;
        const long long q = i < y.size() ? y[i] : 0;
        if (p != q)
            return p > q;
    }
    return false;
}

// Accepts an absolute address or one relative to the manifest: with a manifest at
// /a/linux-release.json, "pkg" becomes /a/pkg on the same host. Both forms must pass `samePlace`,
// and the relative one is tested after resolving, since "//other/pkg" has no scheme yet names
// another host.
std::optional<QUrl> AppUpdater::resolvedURL(const QString &dmg) const {
    const QString trimmed = dmg.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl direct(trimmed, QUrl::StrictMode);
    if (direct.isValid() && !direct.scheme().isEmpty())
        return samePlace(direct) ? std::optional<QUrl>(direct) : std::nullopt;
    const QUrl relative(trimmed, QUrl::StrictMode);
    if (!relative.isValid())
        return std::nullopt;
    const QUrl resolved = manifestURL_.resolved(relative);
    if (!resolved.isValid() || resolved.isRelative() || !samePlace(resolved))
        return std::nullopt;
    return resolved;
}

// Requires the manifest's host and port and no user info. Plain http passes only if the manifest
// itself came over http.
bool AppUpdater::samePlace(const QUrl &url) const {
    const QString https = QStringLiteral("https");
    const QString scheme = url.scheme().toLower();
    const QString feedScheme = manifestURL_.scheme().toLower();
    if (scheme != https && !(scheme == QLatin1String("http") && feedScheme == scheme))
        return false;
    // Fills in the scheme's default port, so an https address with ":443" matches one without a
    // port. An https address against an http manifest, neither naming a port, compares 443 with 80
    // and is refused.
    const auto port = [](const QUrl &u) {
        return u.port(u.scheme().toLower() == "https" ? 443 : 80);
    };
    return url.userInfo().isEmpty() && !url.host().isEmpty() &&
           url.host().compare(manifestURL_.host(), Qt::CaseInsensitive) == 0 &&
           port(url) == port(manifestURL_);
}

void AppUpdater::setState(State value) {
    // An equal state is dropped without a signal, so listeners hear of actual changes only.
    if (value == state_)
        return;
    state_ = std::move(value);
    emit stateChanged();
}

// A silent check changes the state only when it finds a newer release; failures and "up to date"
// leave it as it was. A call made while busy returns at once and emits no `checked`.
void AppUpdater::check(bool silent) {
    if (state_.busy())
        return;
    if (!silent)
        setState(State::checking());
    QNetworkRequest request(manifestURL_);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(kCheckTimeoutMs);
    QNetworkReply *reply = session_->get(request);
    auto answer = foundation::net::capBody(reply, kMaxManifestBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, answer, silent] {
        reply->deleteLater();
        // Runs on every way out of this handler, after any state change made there, so a listener
        // to `checked` sees the final state.
        const auto ended = qScopeGuard([this] { emit checked(); });
        if (!answer->complete(reply)) {
            if (!silent)
                setState(State::failed(l10n::qtr(
                    "Cập nhật không thành công: tệp mô tả bản cập nhật lớn quá mức cho phép.")));
            return;
        }
        // The status is looked at before `error()`, because Qt also reports an HTTP error status
        // as a network error, and the message with the code would be lost.
        const std::optional<int> status = httpStatus(reply);
        if (outside2xx(status)) {
            if (!silent)
                setState(State::failed(
                    l10n::qtr("Không kiểm tra được bản cập nhật (mã %lld).", {*status})));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            if (!silent)
                setState(State::failed(unreachable()));
            return;
        }
        const QByteArray body = answer->take();
        auto release = foundation::json::decodeText<ReleaseInfo>(
            std::string_view(body.constData(), size_t(body.size())));
        if (!release) {
            if (!silent)
                setState(State::failed(unreadable(release.error())));
            return;
        }
        if (isNewer(QString::fromStdString(release->version), currentVersion_))
            setState(State::available(*release));
        else if (!silent)
            setState(State::upToDate(currentVersion_));
    });
}

// Everything that can be refused from the manifest alone is tested before the installation is
// located and locked. Failures up to the lock set the state directly; `endInstall` may be used
// only once `download_` exists, as it dereferences it.
void AppUpdater::install(const ReleaseInfo &release) {
    if (state_.busy())
        return;
    if (!platformupdate::isReleaseVersion(QString::fromStdString(release.version))) {
        setState(State::failed(notAManifest()));
        return;
    }
    const auto url = resolvedURL(QString::fromStdString(release.dmg));
    if (!url) {
        setState(State::failed(
            l10n::qtr("Cập nhật không thành công: địa chỉ tệp cài đặt không hợp lệ.")));
        return;
    }
    // A positive size is needed later: it is the divisor of the progress fraction as well as the
    // limit on the bytes taken.
    if (release.sizeBytes <= 0 || release.sizeBytes > kMaxPackageBytes) {
        setState(State::failed(
            l10n::qtr("Cập nhật không thành công: kích thước tệp cài đặt không hợp lệ.")));
        return;
    }
    auto tree = installer_.locate();
    if (!tree) {
        setState(State::failed(installFailure(tree.error())));
        return;
    }
    // Another copy's start-up repair leaves this update alone while it runs.
    auto lock = installer_.lock();
    if (!lock) {
        setState(State::failed(installFailure(lock.error())));
        return;
    }

    download_ = std::make_unique<Download>();
    Download &d = *download_;
    d.release = release;
    d.version = QString::fromStdString(release.version);
    d.tree = *tree;
    d.lock = std::move(*lock);
    d.buffer.reserve(kPieceSize);
    setState(State::downloading(0, d.version));

    if (!d.digest || EVP_DigestInit_ex(d.digest.get(), EVP_sha256(), nullptr) != 1) {
        endInstall(generalFailure(QStringLiteral("SHA-256")));
        return;
    }
    QNetworkRequest request(*url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(kDownloadTimeoutMs);
    // A redirect must not lead the download to another place.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    // The handlers connected below use `download_` without a test. That holds because `endInstall`
    // disconnects them from the reply when it empties `download_`.
    d.reply = session_->get(request);
    // Read as it comes, so that a reply past the size is stopped before much of it is held.
    d.reply->setReadBufferSize(4 * kPieceSize);
    // One that announces more ends on its headers.
    connect(d.reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (announcedPastSize(download_->reply, download_->release.sizeBytes))
            endInstall(tooLarge());
    });
    connect(d.reply, &QNetworkReply::readyRead, this, [this] { readPieces(false); });
    connect(d.reply, &QNetworkReply::finished, this, &AppUpdater::finishDownload);
}

// Moves what has arrived into the buffer and writes it out in whole pieces; with `atEnd` the
// shorter rest is written too. It may call `endInstall`, which destroys the `Download` behind `d`,
// so each such call is followed by a return.
void AppUpdater::readPieces(bool atEnd) {
    Download &d = *download_;
    QNetworkReply *reply = d.reply;
    if (!d.started) {
        if (outside2xx(httpStatus(reply)))
            return; // reported when the reply finishes
        // The file is created on the first call for a successful reply. If no `readyRead` came, as
        // with an empty body, the call from `finishDownload` does it, so `d.file` is set before
        // staging.
        d.started = true;
        d.total = d.release.sizeBytes;
        if (announcedPastSize(reply, d.total)) {
            endInstall(tooLarge());
            return;
        }
        auto file = installer_.createDownload(d.tree, d.version);
        if (!file) {
            endInstall(installFailure(file.error()));
            return;
        }
        d.file = std::move(*file);
    }
    QString why;
    // Writes first and hashes second, counting a piece once both have worked. On failure `why`
    // holds the reason; `errno` is read straight after the write, before another call can change
    // it.
    auto writePiece = [&](const QByteArray &piece) {
        if (!d.file->write(piece.constData(), piece.size())) {
            why = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        if (EVP_DigestUpdate(d.digest.get(), piece.constData(), size_t(piece.size())) != 1) {
            why = QStringLiteral("SHA-256");
            return false;
        }
        d.written += piece.size();
        return true;
    };
    d.buffer += reply->readAll();
    // Tested before anything from this read is written: with a total of 100 and 90 bytes written,
    // 20 buffered bytes make 110 and end the install. This also covers replies that announced no
    // length.
    if (d.written + d.buffer.size() > d.total) {
        endInstall(tooLarge());
        return;
    }
    while (d.buffer.size() >= kPieceSize) {
        if (!writePiece(d.buffer.first(kPieceSize))) {
            endInstall(generalFailure(why));
            return;
        }
        d.buffer.remove(0, kPieceSize);
        setState(State::downloading(double(d.written) / double(d.total), d.version));
    }
    if (atEnd) {
        if (!d.buffer.isEmpty() && !writePiece(d.buffer)) {
            endInstall(generalFailure(why));
            return;
        }
        d.buffer.clear();
        setState(State::downloading(1.0, d.version));
    }
}

void AppUpdater::finishDownload() {
    Download &d = *download_;
    QNetworkReply *reply = d.reply;
    reply->deleteLater();
    // As in `check`, the status comes before the network error so the message can give the code.
    if (const auto status = httpStatus(reply); outside2xx(status)) {
        endInstall(l10n::qtr("Không tải được tệp cài đặt (mã %lld).", {*status}));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        endInstall(generalFailure(reply->errorString()));
        return;
    }
    // Takes in whatever arrived after the last `readyRead` and the final partial piece; the digest
    // would be incomplete without it.
    readPieces(true);
    // `readPieces` may have ended the install, in which case `d` and its digest no longer exist
    // and must not be touched.
    if (!download_)
        return;

    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLength = 0;
    if (EVP_DigestFinal_ex(d.digest.get(), md, &mdLength) != 1) {
        endInstall(generalFailure(QStringLiteral("SHA-256")));
        return;
    }
    const QString got =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(md), mdLength).toHex());
    // `toHex` gives 64 lower-case characters for the 32 bytes of SHA-256, so the manifest's value
    // is trimmed and lowered to compare. A package cut short also fails here, since `readPieces`
    // limits the size only from above.
    const QString expected = QString::fromStdString(d.release.sha256).trimmed().toLower();
    if (got != expected) {
        endInstall(digestMismatch());
        return;
    }

    setState(State::verifying(d.version));
    // The signature check comes before staging, so nothing is unpacked from a package that fails
    // it. It gets the digest that the downloaded bytes have just been shown to match.
    if (auto ok =
            installer_.verify(d.version, expected, QString::fromStdString(d.release.signature));
        !ok) {
        endInstall(installFailure(ok.error()));
        return;
    }
    // Unpacked from the descriptor written and hashed above, and hashed again as it is read.
    auto stage = installer_.stage(d.file->fd(), expected, d.tree, d.version);
    if (!stage) {
        endInstall(installFailure(stage.error()));
        return;
    }
    setState(State::installing(d.version));
    if (auto swapped = installer_.swapAndStart(*stage, d.tree); !swapped) {
        endInstall(installFailure(swapped.error()));
        return;
    }
    // Gives up the file and the lock before the termination callback runs. With no failure the
    // state stays at installing.
    endInstall(std::nullopt);
    onTerminate_();
}

// Requires a live `download_`. Moving it into a local empties the member first, so code that runs
// from here on finds no install in progress; the lock is released when the local goes at the end
// of the function.
void AppUpdater::endInstall(std::optional<QString> failure) {
    std::unique_ptr<Download> d = std::move(download_);
    if (d->reply) {
        // Disconnecting must come before `abort`, which emits `finished` on a running reply and
        // would enter `finishDownload` with `download_` already null.
        d->reply->disconnect(this);
        d->reply->abort();
        d->reply->deleteLater();
    }
    // The downloaded file is dropped before the failure is announced, while the lock is still
    // held.
    d->file.reset();
    if (failure)
        setState(State::failed(*failure));
}

} // namespace kqprogress
