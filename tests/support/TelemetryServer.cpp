/*
 * Registers one POST route that stores what arrives and answers with the status current after the
 * hook has run.
 */
#include "support/TelemetryServer.h"

namespace testsupport {

TelemetryServer::TelemetryServer(TestServer &server, QString path)
    : server_(server), path_(std::move(path)) {
    server_.route("POST", path_, [this](const Request &r) {
        if (hook_)
            hook_();
        // Parses without exceptions; a body without "events" adds null, keeping one entry per
        // request.
        const auto body = nlohmann::json::parse(r.body.toStdString(), nullptr, false);
        batches_.push_back(body.is_object() && body.contains("events") ? body["events"]
                                                                       : nlohmann::json());
        return Reply{status_, {}, "application/json", {}};
    });
}

} // namespace testsupport
