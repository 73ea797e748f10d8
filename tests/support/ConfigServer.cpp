/*
 * Registers one GET route whose handler reads the document, tag and status at each request, so
 * tests can change them between requests.
 */
#include "support/ConfigServer.h"

namespace testsupport {

ConfigServer::ConfigServer(TestServer &server, QString basePath)
    : server_(server), basePath_(std::move(basePath)) {
    server_.route("GET", basePath_ + "/study-config.json", [this](const Request &r) {
        // A chosen status goes before the tag check, so it replaces a 304 too.
        if (status_ != 0)
            return Reply{status_, document_, "application/json", {}};
        if (etag_ && r.header("if-none-match") == *etag_)
            return Reply{304, {}, "application/json", {{"etag", *etag_}}};
        Reply reply{200, document_, "application/json", {}};
        if (etag_)
            reply.headers.append({"etag", *etag_});
        return reply;
    });
}

} // namespace testsupport
