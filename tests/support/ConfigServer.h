// A stand-in content service for the study configuration on a TestServer:
// GET <basePath>/study-config.json answers the document with its "etag" (when set), or 304
// when "if-none-match" names the current tag, or a chosen status.
#pragma once

#include "support/TestServer.h"

#include <optional>

namespace testsupport {

class ConfigServer {
public:
    ConfigServer(TestServer &server, QString basePath = "/content");

    QUrl base() const { return server_.url(basePath_); }
    void serve(QByteArray document, std::optional<QByteArray> etag) {
        document_ = std::move(document);
        etag_ = std::move(etag);
    }
    // Answers this status (with the document as body) instead of the usual reply; 0 clears.
    void answerStatus(int status) { status_ = status; }

private:
    TestServer &server_;
    QString basePath_;
    QByteArray document_ = "{}";
    std::optional<QByteArray> etag_;
    int status_ = 0;
};

} // namespace testsupport
