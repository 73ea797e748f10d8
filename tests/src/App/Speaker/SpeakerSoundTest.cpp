// The speaker over the real sound output, speech synthesizer and decoders, heard on a null
// sink of the test's own.
#include "App/Speaker/Speaker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "M4aClip.h"
#include "Platform/Audio/SinkAudioOutput.h"
#include "Platform/Audio/SpeechSynthesizer.h"
#include "support/AudioTestHelpers.h"
#include "support/EventLoop.h"
#include "support/NullSinkRecorder.h"

using speaker::Speaker;

namespace {

// Joins a speaker to a sink that the recorder listens on, so a test can compare what was asked for
// with what was heard. SetUp has to run in order: the recorder's sink must show up as an output
// device before the output is opened by its name.
struct SpeakerSoundTest : ::testing::Test {
    testsupport::NullSinkRecorder recorder;
    QTemporaryDir dir;
    std::shared_ptr<platform::SinkAudioOutput> output;
    std::unique_ptr<Speaker> speaker;

    void SetUp() override {
        testsupport::ensureCoreApp();
        // Skipping in SetUp also keeps the test body from running, so the empty speaker pointer is
        // not used.
        if (!recorder.available())
            GTEST_SKIP() << "no PulseAudio server";
        ASSERT_TRUE(testsupport::waitForOutputDevice(recorder.sinkName()));
        output = std::make_shared<platform::SinkAudioOutput>(recorder.sinkName());
        speaker = std::make_unique<Speaker>(Speaker::Services{
            output, platform::espeakSynthesizer(), dir.filePath("media"), false, nullptr});
    }

    // Runs `start` inside a gate wait and records until the wait ends.
    struct Heard {
        std::vector<float> samples; // gaps closed
        // The recording as it came, with the silences left by a late output still in it.
        std::vector<float> raw;
        // Stays empty when the wait has not ended within the time allowed.
        std::optional<bool> result;
        double waitedSeconds = 0;
    };
    // Recording starts before the speech, so its beginning is not missed, and the clock covers the
    // same span as the gate's wait.
    Heard hear(const std::function<void()> &start, double ceiling = 10) {
        Heard heard;
        EXPECT_TRUE(recorder.start());
        QElapsedTimer clock;
        clock.start();
        // The sound is started inside the gate's callback, which ties its end to this wait.
        speaker->speechGate().wait(
            ceiling,
            [&](const QUuid &) {
                start();
                return true;
            },
            [&](bool r) {
                heard.result = r;
                heard.waitedSeconds = clock.elapsed() / 1000.0;
            });
        // Fifteen seconds is longer than the default ceiling of ten, so a wait that runs into its
        // ceiling still delivers a result.
        testsupport::waitUntil([&] { return heard.result.has_value(); }, 15000);
        // The predicate never holds; this just runs the event loop for 150 ms so that the tail of
        // the sound is recorded.
        testsupport::waitUntil([] { return false; }, 150);
        heard.raw = recorder.stop();
        heard.samples = testsupport::closeGaps(heard.raw);
        return heard;
    }
};

// Root mean square as a measure of loudness; an empty recording counts as 0 instead of dividing by
// zero.
double rms(const std::vector<float> &s) {
    double sum = 0;
    for (float x : s)
        sum += static_cast<double>(x) * x;
    return s.empty() ? 0 : std::sqrt(sum / s.size());
}

// Renders a text directly, without the speaker, as the reference for length and loudness. The
// result is null if nothing arrives within ten seconds, so callers have to check it.
platform::Pcm synthesized(const std::string &text, const std::string &language, float rate) {
    platform::Pcm pcm;
    bool done = false;
    QObject context;
    platform::espeakSynthesizer()->synthesize({text, language, rate}, &context,
                                              [&](platform::Pcm p) {
                                                  pcm = std::move(p);
                                                  done = true;
                                              });
    testsupport::waitUntil([&] { return done; }, 10000);
    return pcm;
}

} // namespace

TEST_F(SpeakerSoundTest, AShortUtteranceInEachLanguageIsHeardAndEndsTheWait) {
    struct Case {
        const char *name;
        std::string text;
        std::string language;
        // The synthesizer rate the speaker is expected to choose for a multiplier of 1.0, so the
        // reference is as fast as the heard speech.
        float rate;
        std::function<void(Speaker &)> speak;
    };
    const std::vector<Case> cases{
        {"English", "good morning", "en-GB", 0.52f,
         [](Speaker &s) { s.say("good morning", "gb-bf_emma", 1.0); }},
        {"Vietnamese", "xin chào các bạn", "vi-VN", 0.56f,
         [](Speaker &s) { s.sayVi("xin chào các bạn", 1.0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Pcm expected = synthesized(c.text, c.language, c.rate);
        ASSERT_TRUE(expected);
        const double seconds = static_cast<double>(expected->size()) / 44100;
        // A reference that is almost empty would make the comparisons below meaningless.
        EXPECT_GT(seconds, 0.4);
        const Heard heard = hear([&] { c.speak(*speaker); });
        // True alone does not show that the speech ended the wait, because a wait that reaches its
        // ceiling also ends with true. The time bounds below make the difference: for a one-second
        // utterance they allow 0.95 to 4 seconds.
        ASSERT_EQ(heard.result, std::optional<bool>(true));
        // Ended with the speech itself, long before the ten-second ceiling.
        EXPECT_GE(heard.waitedSeconds, seconds - 0.05);
        EXPECT_LT(heard.waitedSeconds, seconds + 3.0);
        // The synthesizer varies a little from run to run; the heard speech (its silences
        // closed) is as long and as loud as a fresh rendering of the same text.
        const std::vector<float> closed = testsupport::closeGaps(*expected);
        EXPECT_NEAR(static_cast<double>(heard.samples.size()), closed.size(), 0.1 * closed.size());
        EXPECT_NEAR(rms(heard.samples), rms(closed), 0.2 * rms(closed));
    }
}

TEST_F(SpeakerSoundTest, AClipAtThreeQuartersSpeedLastsAThirdLongerAtTheSamePitch) {
    // The path mirrors the arguments given to phrase() below: the voice is the folder and the clip
    // id the file name.
    const QString path = dir.filePath("media/voices/us-af_heart/cat.m4a");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (!testsupport::writeM4a(path, testsupport::sine(440, 1.0)))
        GTEST_SKIP() << "no AAC encoder";
    double returned = 0;
    const Heard heard =
        hear([&] { returned = speaker->phrase("cat", "a cat", "us-af_heart", 0.75); });
    // One second at three-quarter speed lasts 1 / 0.75, about 1.33 seconds, and phrase() returns
    // that length when the clip starts.
    EXPECT_NEAR(returned, 1.0 / 0.75, 0.03);
    ASSERT_EQ(heard.result, std::optional<bool>(true));
    const long long first = testsupport::firstSound(heard.samples);
    const long long last = testsupport::lastSound(heard.samples);
    // A negative index means that nothing was heard; it would also spoil the positions computed
    // from it.
    ASSERT_GE(first, 0);
    // Where the output was late the recording holds silence, in place of some of the clip
    // and beside the rest: the clip lasted at least the sound without those silences and at
    // most the sound with them.
    const double closed = static_cast<double>(last - first) / 44100;
    const double spanned = static_cast<double>(testsupport::lastSound(heard.raw) -
                                               testsupport::firstSound(heard.raw)) /
                           44100;
    EXPECT_LE(closed, 1.0 / 0.75 + 0.05);
    EXPECT_GE(spanned, 1.0 / 0.75 - 0.05);
    // Counts sign changes over one second, starting a tenth of a second in. A 440 Hz tone crosses
    // zero twice per cycle, giving 880; merely slowing the samples down would lower it to 330 Hz
    // and 660.
    int crossings = 0;
    for (long long i = first + 4411; i < first + 4410 * 11; ++i)
        crossings += (heard.samples[i - 1] < 0) != (heard.samples[i] < 0);
    EXPECT_NEAR(crossings, 2 * 440, 12);
}

TEST_F(SpeakerSoundTest, StoppingCutsSpeechShortAndEndsTheWaitWithFalse) {
    std::optional<bool> result;
    ASSERT_TRUE(recorder.start());
    speaker->speechGate().wait(
        10,
        [&](const QUuid &) {
            speaker->sayVi("một hai ba bốn năm sáu bảy tám chín mười", 1.0);
            return true;
        },
        [&](bool r) { result = r; });
    // Lets the speech run for 0.7 seconds, so the stop falls in the middle of it.
    testsupport::waitUntil([] { return false; }, 700);
    speaker->stopPlayerAndSynth();
    // The result is there as soon as the stop returns, with no event loop turn.
    EXPECT_EQ(result, std::optional<bool>(false));
    // Records a little longer, so speech that carried on after the stop would be caught.
    testsupport::waitUntil([] { return false; }, 300);
    const std::vector<float> heard = testsupport::closeGaps(recorder.stop());
    // The limit is one second of sound: about 0.7 seconds before the stop, plus room for what the
    // output still had buffered.
    EXPECT_LT(heard.size(), 44100u);
}
