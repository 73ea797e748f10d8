#include "Platform/Audio/SinkAudioOutput.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

#include "support/AudioTestHelpers.h"
#include "support/EventLoop.h"
#include "support/NullSinkRecorder.h"

using platform::SinkAudioOutput;
using testsupport::NullSinkRecorder;

namespace {

struct SinkAudioOutputTest : ::testing::Test {
    void SetUp() override {
        testsupport::ensureCoreApp();
        if (!recorder.available())
            GTEST_SKIP() << "no PulseAudio server";
        ASSERT_TRUE(testsupport::waitForOutputDevice(recorder.sinkName()));
    }
    NullSinkRecorder recorder;
};

} // namespace

TEST_F(SinkAudioOutputTest, PlaysABufferAsItIsAndReportsItsEndAfterwards) {
    SinkAudioOutput output(recorder.sinkName());
    ASSERT_TRUE(output.start());
    auto channel = output.openChannel();
    channel->setVolume(0.5f);
    const std::vector<float> tone = testsupport::sine(440, 0.3, 0.8);
    ASSERT_TRUE(recorder.start());

    bool played = false, started = false;
    QElapsedTimer clock;
    clock.start();
    channel->schedule(
        std::make_shared<const std::vector<float>>(tone), [&](bool p) { played = p; },
        [&] { started = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return played; }));
    // Reported once the tone has had time to play, not when it was handed over.
    EXPECT_GE(clock.elapsed(), 280);
    EXPECT_TRUE(started);
    testsupport::waitUntil([] { return false; }, 100);
    const std::vector<float> heard = testsupport::closeGaps(recorder.stop());

    const long long first = testsupport::firstSound(heard);
    const long long last = testsupport::lastSound(heard);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(static_cast<double>(last - first), tone.size(), testsupport::kHeardLengthSlack);
    float peak = 0;
    for (float s : heard)
        peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.4f, 0.01f); // at the channel's volume
    EXPECT_GT(testsupport::bestCorrelation(heard, tone), testsupport::kHeardCorrelation);
}

TEST_F(SinkAudioOutputTest, StopSilencesTheChannelAndReportsTheBufferAsNotPlayed) {
    SinkAudioOutput output(recorder.sinkName());
    ASSERT_TRUE(output.start());
    auto channel = output.openChannel();
    std::optional<bool> played;
    ASSERT_TRUE(recorder.start());
    std::atomic<bool> started{false};
    channel->schedule(
        std::make_shared<const std::vector<float>>(testsupport::sine(300, 2.0)),
        [&](bool p) { played = p; }, [&] { started = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return started.load(); }));
    testsupport::waitUntil([] { return false; }, 200);
    channel->stop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return played.has_value(); }, 1000));
    EXPECT_FALSE(*played);
    testsupport::waitUntil([] { return false; }, 200);
    const std::vector<float> heard = testsupport::closeGaps(recorder.stop());
    const long long first = testsupport::firstSound(heard);
    ASSERT_GE(first, 0);
    // About 0.2 s was heard of the 2 s tone.
    EXPECT_LT(testsupport::lastSound(heard) - first, 44100 / 2);
}

// Nothing of the connection outlives close(): no thread of it is left to race with the exit.
TEST_F(SinkAudioOutputTest, CloseLetsGoOfTheSoundServerAndStartConnectsAgain) {
    const int before = testsupport::soundServerConnections();
    ASSERT_GE(before, 0);
    SinkAudioOutput output(recorder.sinkName());
    ASSERT_TRUE(output.start());
    EXPECT_EQ(testsupport::soundServerConnections(), before + 1);
    auto channel = output.openChannel();
    bool played = false;
    channel->schedule(std::make_shared<const std::vector<float>>(testsupport::sine(440, 0.05)),
                      [&](bool p) { played = p; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return played; }));

    output.close();
    EXPECT_FALSE(output.isRunning());
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return testsupport::soundServerConnections() == before; }));
    ASSERT_TRUE(output.start());
    EXPECT_TRUE(output.isRunning());
    output.stop();
    EXPECT_FALSE(output.start()) << "a stopped output stays closed";
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return testsupport::soundServerConnections() == before; }));
}

// Closed on quit, long before exit; a later sound opens it again.
TEST_F(SinkAudioOutputTest, TheProcessOutputClosesWhenTheApplicationQuitsAndOpensAgainOnUse) {
    const auto output = platform::defaultAudioOutput();
    ASSERT_TRUE(output->start());
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_FALSE(output->isRunning());
    EXPECT_TRUE(output->start());
    EXPECT_TRUE(output->isRunning());
}

TEST(SinkAudioOutputWithoutDevice, StaysSilentAndNeverReportsAnEnd) {
    testsupport::ensureCoreApp();
    SinkAudioOutput output("no-such-device");
    EXPECT_FALSE(output.start());
    EXPECT_FALSE(output.isRunning());
    auto channel = output.openChannel();
    bool called = false;
    channel->schedule(std::make_shared<const std::vector<float>>(std::vector<float>(100, 0.5f)),
                      [&](bool) { called = true; });
    testsupport::waitUntil([] { return false; }, 100);
    EXPECT_FALSE(called);
}

// Without a sound server a failed open is not tried again on the caller's thread: start() gives
// false at once, and a few seconds later an open made on a thread of its own finds the server.
// The clock starts before the failed open, so the time it shows is never more than the time since
// that open: a slow machine cannot make a try that came too soon look late enough.
TEST_F(SinkAudioOutputTest, AFailedOpenIsTriedAgainLaterOffTheCallersThread) {
    const int before = testsupport::soundServerConnections();
    ASSERT_GE(before, 0);
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/quenwick-no-sound-server");
    SinkAudioOutput output(recorder.sinkName());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(output.start());
    if (server.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", server);

    // A try right now would open at once, and the wait below would end before two seconds.
    EXPECT_FALSE(output.start()) << "no new try right after a failed one";
    EXPECT_TRUE(testsupport::waitUntil([&] { return output.start(); }, 10'000));
    EXPECT_GE(clock.elapsed(), 2000) << "tried again too soon";
    EXPECT_EQ(testsupport::soundServerConnections(), before + 1);
}
