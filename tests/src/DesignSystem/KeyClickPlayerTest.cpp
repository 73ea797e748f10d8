/*
 * Tests a player that spreads short sounds over a fixed pool of nodes and keeps decoded files. A
 * fake output stands in for the device: it records each scheduled sound with its channel and
 * volume, and the tests report completions through it by hand. That makes the choice of node, the
 * count of sounds in flight per node, and the handling of a lost device checkable without audio.
 */
#include "DesignSystem/KeyClickPlayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/AudioTestHelpers.h"
#include "support/FakeAudioOutput.h"

using studyviews::KeyClickPlayer;
using testsupport::FakeAudioOutput;

namespace {

struct KeyClickPlayerTest : ::testing::Test {
    // Shared with the players, so it stays alive after a player is destroyed and can still report
    // completions.
    std::shared_ptr<FakeAudioOutput> output = std::make_shared<FakeAudioOutput>();
    platform::Pcm click = KeyClickPlayer::makeBuffer(std::vector<float>(441, 0.1f));

    std::vector<int> channelsUsed() const {
        std::vector<int> used;
        for (const auto &s : output->scheduled)
            used.push_back(s.channel);
        return used;
    }
};

} // namespace

TEST_F(KeyClickPlayerTest, APoolHasAtLeastOneNode) {
    // Zero and negative sizes are raised to one, so there is a node to play on.
    EXPECT_EQ(KeyClickPlayer(0, output).poolSize(), 1);
    EXPECT_EQ(KeyClickPlayer(-3, output).poolSize(), 1);
    EXPECT_EQ(KeyClickPlayer(4, output).poolSize(), 4);
}

TEST_F(KeyClickPlayerTest, FreeNodesFirstThenTheLeastRecentlyUsed) {
    KeyClickPlayer player(4, output);
    // Five sounds on four nodes: the first four each take a free node, and the fifth goes to node
    // 0, used longest ago, which then has two in flight.
    for (int i = 0; i < 5; ++i)
        player.play(click, 0.4f, true);
    EXPECT_EQ(channelsUsed(), (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(player.inFlight(), (std::vector<int>{2, 1, 1, 1}));
    EXPECT_EQ(player.scheduled(), 5);
    EXPECT_EQ(output->starts, 1); // started on the first sound only

    // The click on node 1 has played back; nodes 0, 2 and 3 are still busy.
    output->finish(1);
    EXPECT_EQ(player.inFlight(), (std::vector<int>{2, 0, 1, 1}));
    player.play(click, 1.0f, false);
    EXPECT_EQ(output->scheduled.back().channel, 1);
    EXPECT_EQ(player.scheduled(), 5); // not a key click

    // A completion reported twice never drives a counter below zero.
    output->finish(1);
    // Sound 5, counted from zero, is the one just put on node 1. The repeated reports exceed what
    // that node has in flight, and the counter must stop at 0.
    output->finish(5);
    output->finish(5);
    EXPECT_EQ(player.inFlight()[1], 0);
}

TEST_F(KeyClickPlayerTest, VolumeChangesOnlyBeyondATolerance) {
    KeyClickPlayer player(1, output);
    struct Case {
        float volume;
        // The running total of volume changes on the node, not the number made by this step.
        int sets;
    };
    // The node starts at 1.0.
    const std::vector<Case> cases{{1.0f, 0}, {0.4f, 1}, {0.4005f, 1}, {0.5f, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.volume);
        player.play(click, c.volume, true);
        EXPECT_EQ(output->channels[0]->volumeSets, c.sets);
        EXPECT_NEAR(output->scheduled.back().volume, c.volume, 0.001f);
    }
}

TEST_F(KeyClickPlayerTest, WithoutADeviceNothingIsScheduledAndARestartClearsTheBusyNodes) {
    output->deviceThere = false;
    KeyClickPlayer player(2, output);
    player.play(click, 0.4f, true);
    EXPECT_TRUE(output->scheduled.empty());
    EXPECT_EQ(player.scheduled(), 0);

    output->deviceThere = true;
    player.play(click, 0.4f, true);
    player.play(click, 0.4f, true);
    EXPECT_EQ(player.inFlight(), (std::vector<int>{1, 1}));
    // The device went away and came back: completions of the old stream never arrive.
    output->running = false;
    player.play(click, 0.4f, true);
    EXPECT_EQ(player.inFlight(), (std::vector<int>{1, 0}));
    EXPECT_EQ(output->scheduled.back().channel, 0);
}

TEST_F(KeyClickPlayerTest, PlayingAfterThePlayerIsGoneIsHarmless) {
    auto player = std::make_unique<KeyClickPlayer>(1, output);
    player->play(click, 0.4f, true);
    player.reset();
    // The completion arrives when its player no longer exists, so the callback must not reach into
    // it.
    output->finish(0);
    SUCCEED();
}

TEST_F(KeyClickPlayerTest, DecodedFilesAreCachedAndMissingOnesTriedAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath("key.wav");
    KeyClickPlayer player(1, output);
    // The miss must not be remembered: the same path has to decode once the file exists.
    EXPECT_FALSE(player.cachedBuffer(path));

    std::vector<float> stereo;
    // Each sample is written twice, for the left and right channel of an interleaved stereo file.
    for (float s : testsupport::sine(2000, 0.05, 0.5, 48000)) {
        stereo.push_back(s);
        stereo.push_back(s);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testsupport::wav16(stereo, 48000, 2));
    // Closed before decoding, so that the whole file has been written out.
    file.close();
    const platform::Pcm first = player.cachedBuffer(path);
    ASSERT_TRUE(first);
    // 0.05 s is 2400 frames at 48000 Hz and 2205 at 44100 Hz. The result is one channel at the
    // lower rate, with 64 samples of slack for resampling.
    EXPECT_NEAR(static_cast<double>(first->size()), 2205, 64);

    // Served from the cache, even once the file is gone.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(player.cachedBuffer(path), first);
}

TEST(KeyClickPlayerBuffers, MakeBufferKeepsExactlyTheSamples) {
    // No samples give an empty handle, not a buffer of length zero, so callers test the handle.
    EXPECT_FALSE(KeyClickPlayer::makeBuffer({}));
    const platform::Pcm pcm = KeyClickPlayer::makeBuffer(std::vector<float>(441, 0.25f));
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->size(), 441u);
    EXPECT_EQ(pcm->front(), 0.25f);
}
