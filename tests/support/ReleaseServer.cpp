/*
 * Answers two routes of a local test server, one with a release manifest and one with a package.
 * The handlers read the object's public fields at the time of each request, so a test can change
 * them while the server runs and the next request shows it. publish() sets the package and a
 * signed manifest that matches it.
 */
#include "support/ReleaseServer.h"

namespace testsupport {

ReleaseServer::ReleaseServer() {
    server.route("GET", QStringLiteral("/feed/linux-release.json"), [this](const Request &) {
        return Reply{manifestStatus, QByteArray::fromStdString(manifest), "application/json", {}};
    });
    server.route("GET", QStringLiteral("/feed/packages/"), [this](const Request &request) {
        Reply reply{200, package, "application/gzip", {}};
        // The Host check ends the redirect: a request under another name gets the 302, and the one
        // that follows it to localhost falls through to the package.
        if (packageReply == PackageReply::redirectElsewhere &&
            !request.header("Host").startsWith("localhost")) {
            const QUrl elsewhere(QStringLiteral("http://localhost:%1%2")
                                     .arg(server.port())
                                     .arg(QString::fromUtf8(request.rawPath)));
            return Reply{302, {}, "text/plain", {{"Location", elsewhere.toEncoded()}}};
        }
        switch (packageReply) {
        case PackageReply::withLength:
        case PackageReply::redirectElsewhere:
            break;
        case PackageReply::withoutLength:
            reply.chunkSize = 10000;
            break;
        case PackageReply::missing:
            reply = Reply{404, "not found", "text/plain", {}};
            break;
        case PackageReply::cutShort:
            reply.cutAfter = package.size() / 2;
            break;
        }
        return reply;
    });
}

nlohmann::json ReleaseServer::publish(const QString &version, const QByteArray &bytes,
                                      const ReleaseKey &key) {
    package = bytes;
    const QString digest = sha256Hex(bytes);
    // The signature covers the version, a newline and the digest, so changing either field
    // afterwards leaves a manifest that its signature no longer fits.
    nlohmann::json m = {
        {"version", version.toStdString()},
        {"dmg", "packages/quenwick-" + version.toStdString() + ".tar.gz"},
        {"sha256", digest.toStdString()},
        {"sizeBytes", bytes.size()},
        {"signature", key.sign(version.toUtf8() + '\n' + digest.toUtf8()).toStdString()},
    };
    setManifest(m);
    return m;
}

} // namespace testsupport
