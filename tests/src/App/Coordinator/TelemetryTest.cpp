// The coordinator's telemetry goes to the "telemetryURL" service, and nowhere without it.
#include "CoordinatorFixture.h"

#include "support/TelemetryServer.h"
#include "support/TestServer.h"

namespace {

// Each test gets its own local server with the telemetry service on it; the address setting is
// left to the test, so one can run without it.
struct Telemetry : coordinatortest::CoordinatorFixture {
    testsupport::TestServer server;
    std::unique_ptr<testsupport::TelemetryServer> telemetry;

    void SetUp() override {
        CoordinatorFixture::SetUp();
        ASSERT_TRUE(server.start());
        telemetry = std::make_unique<testsupport::TelemetryServer>(server);
        qunsetenv("XCTestConfigurationFilePath"); // a real start sends its session_start
    }
};

TEST_F(Telemetry, TheSessionStartIsPostedToTheSetService) {
    defaults->setValue("telemetryURL", server.url("/").toString());
    // The address is stored before this call, so the coordinator finds it when it records the
    // session start.
    auto app = make();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !telemetry->batches().empty(); }));
    // Stops the test here if the batch is not a single record, since the next lines index into it.
    ASSERT_EQ(telemetry->batches().front().size(), 1u);
    EXPECT_EQ(telemetry->batches().front()[0].at("event"), "session_start");
    EXPECT_EQ(telemetry->batches().front()[0].at("platform"), "linux");
    // The server can hold the batch before the program has handled the reply, so the queue gets
    // its own wait.
    ASSERT_TRUE(testsupport::waitUntil([&] { return app->funnel().queue().empty(); }));
}

TEST_F(Telemetry, WithoutAnAddressRecordsWaitInTheQueue) {
    auto app = make();
    // That nothing arrives cannot be waited for, so the event loop just runs for a fixed while.
    testsupport::settle(200);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(app->funnel().queue().size(), 1u);
}

} // namespace
