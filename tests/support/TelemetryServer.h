// A stand-in telemetry service on a TestServer: POST <path> keeps each batch's "events" array and
// answers a chosen status; test code can run before it answers.
#pragma once

#include "support/TestServer.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

namespace testsupport {

class TelemetryServer {
public:
    TelemetryServer(TestServer &server, QString path = "/v1/telemetry");

    QUrl endpoint() const { return server_.url(path_); }
    void answerStatus(int status) { status_ = status; }
    void beforeAnswer(std::function<void()> hook) { hook_ = std::move(hook); }
    // The "events" arrays received, in order.
    const std::vector<nlohmann::json> &batches() const { return batches_; }

private:
    TestServer &server_;
    QString path_;
    int status_ = 204;
    std::function<void()> hook_;
    std::vector<nlohmann::json> batches_;
};

} // namespace testsupport
