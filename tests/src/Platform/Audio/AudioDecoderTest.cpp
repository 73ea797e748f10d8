/*
 * Feeds WAV bytes built in memory to the decoder and checks that they come back as mono samples at
 * 44.1 kHz, or as an empty result when there is no sound in them. The same is then tried through a
 * file on disk.
 */
#include "Platform/Audio/AudioDecoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Platform/Audio/MediaLibrary.h"
#include "support/AudioTestHelpers.h"

using platform::decodeAudio;
using platform::decodeAudioFile;

TEST(AudioDecoderTest, AStereoWaveAt48kHzBecomesMonoAt44kHz) {
    // 0.5 s of a 1 kHz tone, the same on both channels.
    const std::vector<float> mono = testsupport::sine(1000, 0.5, 0.5, 48000);
    // Interleaved frames: each sample is written twice, left then right.
    std::vector<float> stereo;
    for (float s : mono) {
        stereo.push_back(s);
        stereo.push_back(s);
    }
    const platform::Pcm pcm = decodeAudio(testsupport::wav16(stereo, 48000, 2));
    ASSERT_TRUE(pcm);
    // Half a second at 44100 Hz is 22050 samples; the slack allows for the resampler's edges.
    EXPECT_NEAR(static_cast<double>(pcm->size()), 22050, 64);
    float peak = 0;
    for (float s : *pcm)
        peak = std::max(peak, std::abs(s));
    // Two equal channels must keep their level of 0.5; adding them without halving would give 1.0.
    EXPECT_NEAR(peak, 0.5f, 0.02f);
    // Still a 1 kHz tone: zero crossings per second.
    int crossings = 0;
    // Only the middle is counted, away from the edges. A tone crosses zero twice per cycle, so 1
    // kHz gives 2000 a second, about 907 in these 20000 samples.
    for (std::size_t i = 1000; i < 21000; ++i)
        crossings += ((*pcm)[i - 1] < 0) != ((*pcm)[i] < 0);
    EXPECT_NEAR(crossings / (20000.0 / 44100), 2000, 20);
    // Decoded by the media library, which the first use opened.
    EXPECT_TRUE(platform::mediaLibraryOpen());
}

TEST(AudioDecoderTest, WhatIsNotASoundGivesNothing) {
    QTemporaryDir dir;
    const QByteArray good = testsupport::wav16(testsupport::sine(440, 0.1), 44100, 1);
    struct Case {
        const char *name;
        QByteArray data;
    };
    const std::vector<Case> cases{
        {"empty", {}},
        {"text", "this is not a sound file"},
        {"header only", good.left(44)},
        {"random bytes", QByteArray(4096, '\x5a')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeAudio(c.data));
    }
    EXPECT_FALSE(decodeAudioFile(dir.filePath("missing.wav")));
    QFile file(dir.filePath("good.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(good);
    // Closing flushes the buffered bytes, so the decoder finds the whole file.
    file.close();
    const platform::Pcm pcm = decodeAudioFile(file.fileName());
    ASSERT_TRUE(pcm);
    // 0.1 s at 44100 Hz; the rate stays the same, so the count is exact.
    EXPECT_EQ(pcm->size(), 4410u);
}
