// The release feed on a local TestServer: "/feed/linux-release.json" and the package under
// "/feed/packages/", served with or without a length, missing (404), cut short, or redirected
// to the same server under the name "localhost" (another host, as far as the client can tell).
#pragma once

#include "support/TestServer.h"
#include "support/UpdatePackage.h"

#include <nlohmann/json.hpp>

namespace testsupport {

class ReleaseServer {
public:
    enum class PackageReply { withLength, withoutLength, missing, cutShort, redirectElsewhere };

    ReleaseServer();
    bool start() { return server.start(); }

    QUrl manifestURL() const { return server.url(QStringLiteral("/feed/linux-release.json")); }

    // Serves `package` as version `version`, signed by `key`; the manifest names it relatively
    // ("packages/quenwick-<version>.tar.gz") with its size. Returns the manifest, which tests
    // may change before setting it back.
    nlohmann::json publish(const QString &version, const QByteArray &package,
                           const ReleaseKey &key);
    void setManifest(const nlohmann::json &manifest) { this->manifest = manifest.dump(); }

    TestServer server;
    std::string manifest;
    int manifestStatus = 200;
    QByteArray package;
    PackageReply packageReply = PackageReply::withLength;
};

} // namespace testsupport
