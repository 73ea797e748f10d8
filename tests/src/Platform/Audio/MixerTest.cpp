/*
 * Drives the mixer by hand, with no sound device: buffers are queued on channels and render() sums
 * the channels into a chunk of the caller's size. Callbacks are not run by render() but handed
 * back in Events for the caller to run. Those of stopped buffers come back from stop() instead,
 * and the test calls them with false.
 */
#include "Platform/Audio/Mixer.h"

#include <gtest/gtest.h>

using platform::Mixer;
using platform::Pcm;

namespace {

// pcm({}) is a buffer with no samples, not a null pointer.
Pcm pcm(std::vector<float> s) {
    return std::make_shared<const std::vector<float>>(std::move(s));
}

} // namespace

TEST(MixerTest, ChannelsAddAtTheirVolumeAndQueuedBuffersFollowEachOther) {
    Mixer mixer;
    const int a = mixer.addChannel();
    const int b = mixer.addChannel();
    mixer.setVolume(b, 0.5f);
    std::vector<std::string> log;
    mixer.schedule(
        a, pcm({0.1f, 0.1f}), [&](bool p) { log.push_back(p ? "a1" : "a1 dropped"); },
        [&] { log.push_back("a1 starts"); });
    mixer.schedule(a, pcm({0.2f, 0.2f, 0.2f}), [&](bool) { log.push_back("a2"); }, {});
    mixer.schedule(b, pcm({0.4f, 0.4f, 0.4f, 0.4f}), [&](bool) { log.push_back("b"); }, {});

    std::vector<float> out(3);
    Mixer::Events events;
    mixer.render(out.data(), out.size(), events);
    EXPECT_FLOAT_EQ(out[0], 0.1f + 0.2f);
    EXPECT_FLOAT_EQ(out[1], 0.1f + 0.2f);
    // a1 has only two samples, so a2 begins inside the chunk without a gap; b adds 0.4 * 0.5 =
    // 0.2.
    EXPECT_FLOAT_EQ(out[2], 0.2f + 0.2f);
    // a2 and b began in this chunk too, but their empty start callbacks are not listed.
    ASSERT_EQ(events.started.size(), 1u);
    ASSERT_EQ(events.finished.size(), 1u); // a1 ended inside the chunk; a2 has two more
    events.finished[0](true);
    events.started[0]();
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a1 starts"}));

    events.clear();
    // Filled with 9 to show that render() overwrites the chunk with silence where no channel
    // plays.
    out.assign(4, 9.0f);
    mixer.render(out.data(), out.size(), events);
    // a2 has two samples left and b one, so the sums are 0.4, 0.2, then nothing.
    EXPECT_FLOAT_EQ(out[0], 0.2f + 0.2f);
    EXPECT_FLOAT_EQ(out[1], 0.2f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    EXPECT_EQ(events.finished.size(), 2u);
    EXPECT_TRUE(mixer.idle());
}

TEST(MixerTest, StopDropsTheQueueAndHandsBackItsCompletions) {
    Mixer mixer;
    const int a = mixer.addChannel();
    int dropped = 0;
    for (int i = 0; i < 3; ++i)
        mixer.schedule(a, pcm(std::vector<float>(100, 0.5f)), [&](bool p) { dropped += !p; }, {});
    std::vector<float> out(10);
    Mixer::Events events;
    mixer.render(out.data(), out.size(), events);
    // The first buffer has played 10 of its 100 samples, yet it counts as dropped along with the
    // two still waiting.
    auto completions = mixer.stop(a);
    ASSERT_EQ(completions.size(), 3u);
    for (auto &c : completions)
        c(false);
    EXPECT_EQ(dropped, 3);
    mixer.render(out.data(), out.size(), events);
    EXPECT_EQ(out, std::vector<float>(10, 0.0f));
}

TEST(MixerTest, TheSumIsLimitedAndAnEmptyBufferStillCompletes) {
    Mixer mixer;
    const int a = mixer.addChannel();
    const int b = mixer.addChannel();
    mixer.schedule(a, pcm({0.8f, -0.8f}), {}, {});
    mixer.schedule(b, pcm({0.8f, -0.8f}), {}, {});
    bool emptyDone = false;
    // Queued behind two samples, it begins just where the chunk of two ends and must still
    // complete in that same render.
    mixer.schedule(b, pcm({}), [&](bool p) { emptyDone = p; }, {});
    std::vector<float> out(2);
    Mixer::Events events;
    mixer.render(out.data(), out.size(), events);
    EXPECT_EQ(out, (std::vector<float>{1.0f, -1.0f}));
    // The first two buffers have no completion, so the list must leave them out for each entry to
    // be callable.
    for (auto &f : events.finished)
        f(true);
    EXPECT_TRUE(emptyDone);
}

TEST(MixerTest, AClosedChannelIsReusedClean) {
    Mixer mixer;
    const int a = mixer.addChannel();
    mixer.setVolume(a, 0.2f);
    mixer.schedule(a, pcm({0.5f}), {}, {});
    mixer.removeChannel(a);
    const int again = mixer.addChannel();
    // The number is given out again, but neither the volume of 0.2 nor the queued buffer comes
    // with it.
    EXPECT_EQ(again, a);
    EXPECT_FLOAT_EQ(mixer.volume(again), 1.0f);
    EXPECT_TRUE(mixer.idle());
}
