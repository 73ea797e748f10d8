/*
 * Tests sounds that are computed rather than loaded, from note names to what a recorder hears. A
 * voice and an event give a list of notes, the notes are rendered and mixed into samples at 44100
 * Hz, and the result is brought to a level or held at a peak limit. Playing goes through a
 * KeyClickPlayer, with a fake output where the choice of buffer matters and a real one for the
 * recorded test. Key clicks come in four variants, and the player's count separates them from
 * feedback sounds.
 */
#include "DesignSystem/ThemeSound.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "DesignSystem/ThemeFX.h"
#include "Platform/Audio/SinkAudioOutput.h"
#include "DesignSystem/KeyClickPlayer.h"
#include "support/AudioTestHelpers.h"
#include "support/EventLoop.h"
#include "support/FakeAudioOutput.h"
#include "support/NullSinkRecorder.h"

namespace ThemeSound = designsystem::ThemeSound;
using studyviews::KeyClickPlayer;
using ThemeSound::Note;
using ThemeSound::Voice;
using ThemeSound::Wave;

namespace {

const Voice kGlass{"glass", Wave::glass, 0};
// The echo of 0.11 is the delay of the first tap in seconds; 0, as for the glass voice, means
// none.
const Voice kNeon{"neon", Wave::zap, 0.11};

// The largest distance from zero on either side; an empty list gives 0.
double peakOf(const std::vector<float> &s) {
    double p = 0;
    for (float x : s)
        p = std::max(p, std::abs(static_cast<double>(x)));
    return p;
}

// loudness takes doubles, while finished samples are floats.
std::vector<double> widen(const std::vector<float> &s) {
    return {s.begin(), s.end()};
}

} // namespace

TEST(ThemeSoundTest, PitchesAreEqualTemperedFromA440) {
    EXPECT_NEAR(ThemeSound::pitch("A4"), 440, 1e-9);
    // Each semitone multiplies by 2^(1/12). C4 is nine below A4, 440 * 2^(-9/12) = 261.63, and F#6
    // is 21 above, 440 * 2^(21/12) = 1479.98.
    EXPECT_NEAR(ThemeSound::pitch("C4"), 261.63, 0.005);
    EXPECT_NEAR(ThemeSound::pitch("E5"), 659.26, 0.005);
    EXPECT_NEAR(ThemeSound::pitch("F#6"), 1479.98, 0.01);
    // A letter outside the scale and a name without an octave both give 0 Hz instead of failing,
    // so a mistyped note goes unnoticed by the caller.
    EXPECT_EQ(ThemeSound::pitch("H4"), 0);
    EXPECT_EQ(ThemeSound::pitch("C"), 0);
}

TEST(ThemeSoundTest, KeyClickVariantsOfGlass) {
    struct Case {
        int variant;
        double f0, f1, cut, level;
    };
    // A variant scales both frequencies and the cut by one factor and lowers the level. Variant 1
    // uses 0.93: 1500 becomes 1395, 1300 becomes 1209 and 4500 becomes 4185, with the level 1.2 dB
    // down. Variants 2 and 3 use 1.06 and 0.97. Variant 6 is 2 again, since 6 % 4 = 2.
    const std::vector<Case> cases{
        {0, 1500, 1300, 4500, -24},   {1, 1395, 1209, 4185, -25.2}, {2, 1590, 1378, 4770, -24.5},
        {3, 1455, 1261, 4365, -25.8}, {6, 1590, 1378, 4770, -24.5}, // taken modulo 4
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        const std::vector<Note> notes = ThemeSound::notes(kGlass, "key", c.variant);
        ASSERT_EQ(notes.size(), 1u);
        const Note &n = notes[0];
        EXPECT_EQ(n.wave, Wave::click);
        EXPECT_NEAR(n.f0, c.f0, 1e-9);
        EXPECT_NEAR(n.f1, c.f1, 1e-9);
        EXPECT_NEAR(n.cut, c.cut, 1e-9);
        EXPECT_NEAR(n.level, c.level, 1e-9);
        EXPECT_EQ(n.dur, 0.018);
        EXPECT_EQ(n.noise, 0.4);
        // The seed follows the reduced variant, 1 to 4, so variant 6 gets the same seed as variant
        // 2, which is 3.
        EXPECT_EQ(n.seed, static_cast<std::uint64_t>(c.variant % 4 + 1));

        // Normalised to its level unless the peak limit took over.
        const std::vector<float> pcm = ThemeSound::pcmSamples(kGlass, notes);
        // The 18 ms note is followed by a 12 ms tail, about 1323 samples in all.
        EXPECT_EQ(pcm.size(), static_cast<std::size_t>((0.018 + 0.012) * 44100));
        const double q = ThemeSound::loudness(widen(pcm));
        // The threshold sits just under the 0.9 limit to absorb float rounding. A sound held at
        // the limit is quieter than its level asks, so only its peak can be checked.
        if (peakOf(pcm) < 0.8999) {
            EXPECT_NEAR(20 * std::log10(q), c.level, 0.05);
        } else {
            EXPECT_NEAR(peakOf(pcm), 0.9, 1e-6);
        }
    }
}

TEST(ThemeSoundTest, MelodicNotesFollowTheTables) {
    const std::vector<Note> correct = ThemeSound::notes(kGlass, "correct");
    ASSERT_EQ(correct.size(), 2u);
    EXPECT_NEAR(correct[0].f0, ThemeSound::pitch("G5"), 1e-9);
    // Times are in seconds from the start of the sound: the second note enters at 0.09 and rings
    // for 0.45.
    EXPECT_EQ(correct[1].at, 0.09);
    EXPECT_EQ(correct[1].dur, 0.45);
    EXPECT_EQ(correct[0].level, -16);

    const std::vector<Note> wrong = ThemeSound::notes(kGlass, "wrong");
    EXPECT_EQ(wrong[0].amp, 0.8);
    EXPECT_EQ(wrong[0].level, -20);
    EXPECT_EQ(ThemeSound::notes(kGlass, "timeout")[0].level, -17.5);

    const Voice bubble{"bubble", Wave::drop, 0};
    const std::vector<Note> glide = ThemeSound::notes(bubble, "wrong");
    // With this tone the note slides, so f0 and f1 differ: it starts at A4 and ends at D4.
    EXPECT_NEAR(glide[0].f0, ThemeSound::pitch("A4"), 1e-9);
    EXPECT_NEAR(glide[0].f1, ThemeSound::pitch("D4"), 1e-9);
    EXPECT_EQ(glide[0].wave, Wave::drop);

    const Voice chip{"chip", Wave::pulse, 0};
    // The event can override the voice's own tone: a pulse voice plays "wrong" as a triangle. For
    // "timeout" it is the duty that changes, 0.125 against 0.25 for "correct".
    for (const Note &n : ThemeSound::notes(chip, "wrong"))
        EXPECT_EQ(n.wave, Wave::tri);
    for (const Note &n : ThemeSound::notes(chip, "timeout"))
        EXPECT_EQ(n.duty, 0.125);
    EXPECT_EQ(ThemeSound::notes(chip, "correct")[0].duty, 0.25);

    // Any other event: the default voice's round end, in the voice's own tone.
    const std::vector<Note> other = ThemeSound::notes(chip, "fanfare");
    ASSERT_EQ(other.size(), 4u);
    EXPECT_NEAR(other[3].f0, ThemeSound::pitch("C6"), 1e-9);
    EXPECT_EQ(other[3].dur, 0.32);
    EXPECT_EQ(other[3].wave, Wave::pulse);
    // An unknown voice id takes the default rows.
    EXPECT_EQ(ThemeSound::notes({"mystery", Wave::beep, 0}, "key")[0].f0, 900);
}

TEST(ThemeSoundTest, EveryVoiceAndEventGivesAFinishedSound) {
    const std::vector<std::string> themes{"liquid_glass", "future",        "hyper_future",
                                          "bold_stroke",  "ink_wash",      "terminal",
                                          "marshmallow",  "grid_notebook", "pixel_8bit"};
    for (const std::string &theme : themes) {
        // Dereferenced without a check, so each theme listed here must have a sound; one that
        // falls to the default row has none.
        const Voice voice = *designsystem::ThemeFX::of(theme).sound;
        for (const std::string event : {"key", "correct", "wrong", "timeout", "round-end"}) {
            SCOPED_TRACE(voice.id + "/" + event);
            const std::vector<Note> notes = ThemeSound::notes(voice, event);
            const std::vector<float> pcm = ThemeSound::pcmSamples(voice, notes);
            ASSERT_FALSE(pcm.empty());
            EXPECT_TRUE(std::all_of(pcm.begin(), pcm.end(), [](float s) {
                return std::isfinite(s) && std::abs(s) <= 0.9f;
            }));
            const double q = ThemeSound::loudness(widen(pcm));
            EXPECT_GT(q, 0);
            if (peakOf(pcm) < 0.8999) {
                // The first note's level stands for the whole sound, because normalising is done
                // on the finished mix and not note by note.
                EXPECT_NEAR(20 * std::log10(q), notes[0].level, 0.1);
            }
            // Faded to silence at the end.
            EXPECT_LT(std::abs(pcm.back()), 1e-3);
        }
    }
}

TEST(ThemeSoundTest, NeonEchoTapsAndLength) {
    const std::vector<float> pcm =
        ThemeSound::pcmSamples(kNeon, ThemeSound::notes(kNeon, "correct"));
    // The product is 30649.5 and the cast drops the half, so 30649 samples are expected.
    EXPECT_EQ(pcm.size(), static_cast<std::size_t>(0.695 * 44100));

    // One short note shows the two taps: 0.32 and 0.11 of the dry sound, 0.11 s and 0.22 s on.
    Note blip;
    blip.f0 = blip.f1 = 1000;
    // 10 ms is 441 samples, far less than the first delay of about 4851, so the dry sound and its
    // two taps do not overlap and can be compared sample by sample. Any gain applied to the mix
    // scales all three alike and leaves the ratios intact.
    blip.dur = 0.01;
    blip.wave = Wave::beep;
    const std::vector<float> echo = ThemeSound::pcmSamples(kNeon, {blip});
    const std::size_t d1 = static_cast<std::size_t>(0.11 * 44100);
    const std::size_t d2 = static_cast<std::size_t>(0.22 * 44100);
    for (std::size_t j = 200; j < 300; ++j) {
        EXPECT_NEAR(echo[d1 + j], 0.32 * echo[j], 1e-6) << j;
        EXPECT_NEAR(echo[d2 + j], 0.11 * echo[j], 1e-6) << j;
    }
    // Between the end of the blip and the first tap there must be silence; a step of 97 samples
    // the gap instead of checking it all.
    for (std::size_t j = 441; j < d1; j += 97)
        EXPECT_EQ(echo[j], 0.0f) << j;
}

TEST(ThemeSoundTest, SilenceStaysSilentAndLoudSoundsStopAtTheirPeakLimit) {
    EXPECT_EQ(ThemeSound::loudness(std::vector<double>(1000, 0.0)), 0);
    EXPECT_EQ(ThemeSound::loudness({}), 0);

    Note silent; // a click without noise at 0 Hz renders zeros
    silent.wave = Wave::click;
    silent.noise = 0;
    silent.f0 = silent.f1 = 0;
    silent.dur = 0.02;
    const std::vector<float> zeros = ThemeSound::pcmSamples(kGlass, {silent});
    ASSERT_FALSE(zeros.empty());
    // Silence has loudness 0, so there is no gain that could reach the level; the samples must
    // stay 0 and not turn into infinities.
    EXPECT_EQ(peakOf(zeros), 0);

    Note loud;
    loud.f0 = loud.f1 = 440;
    loud.dur = 0.2;
    loud.wave = Wave::beep;
    loud.level = 0; // far louder than a 0.9 peak allows
    EXPECT_NEAR(peakOf(ThemeSound::pcmSamples(kGlass, {loud})), 0.9, 1e-6);

    // No notes: only the 12 ms tail, silent.
    const std::vector<float> none = ThemeSound::pcmSamples(kGlass, {});
    // 0.012 * 44100 is 529.2, cut to 529.
    EXPECT_EQ(none.size(), 529u);
    EXPECT_EQ(peakOf(none), 0);
}

TEST(ThemeSoundTest, RenderLengthAndFade) {
    Note n;
    n.f0 = n.f1 = 440;
    n.wave = Wave::beep;
    n.dur = 0.0;
    // A duration of 0 would give no samples at all, so the length has a floor of two.
    EXPECT_EQ(ThemeSound::render(n).size(), 2u); // at least two samples
    n.dur = 0.1;
    const std::vector<double> y = ThemeSound::render(n);
    // 0.1 s gives exactly 4410: render returns the bare note, and the 12 ms tail is added later by
    // pcmSamples.
    ASSERT_EQ(y.size(), 4410u);
    EXPECT_EQ(y.back(), 0.0); // the fade's last factor is 0
    // No decay on beep: full height up to the last 352 samples, then fading out.
    auto peakBetween = [&](std::size_t from, std::size_t to) {
        double p = 0;
        for (std::size_t i = from; i < to; ++i)
            p = std::max(p, std::abs(y[i]));
        return p;
    };
    EXPECT_GT(peakBetween(3000, 3500), 0.8);
    // The last 200 samples before the fade must be as high as the middle of the note, which pins
    // where the fade begins.
    EXPECT_NEAR(peakBetween(4410 - 352 - 200, 4410 - 352), peakBetween(3000, 3500), 0.01);
    EXPECT_LT(peakBetween(4410 - 30, 4410), 0.05);
}

TEST(ThemeSoundTest, KeyVariantsNeverRepeatAndTheFirstIsNeverTheLast) {
    auto output = std::make_shared<testsupport::FakeAudioOutput>();
    KeyClickPlayer player(4, output);
    // Finds a played buffer by its handle in the voice's list, so buffers has to hand out the same
    // objects on each call. A buffer that is not found gives the list's size, 4 for key clicks,
    // which the ASSERT_LT below catches.
    auto variantOf = [](const Voice &v, const platform::Pcm &pcm) {
        const auto &list = ThemeSound::buffers(v, "key");
        return static_cast<int>(std::find(list.begin(), list.end(), pcm) - list.begin());
    };
    std::set<int> firsts;
    for (int i = 0; i < 60; ++i) {
        // A new id each time makes every play the first one for its voice. Reusing an id would
        // test the rule against repeats instead.
        const Voice v{"fresh-" + std::to_string(i), Wave::glass, 0};
        ThemeSound::play(v, "key", 0.4f, player);
        firsts.insert(variantOf(v, output->scheduled.back().pcm));
    }
    // The last variant, 3, is held back from a voice's first click, while 0, 1 and 2 must each
    // turn up within the 60 tries.
    EXPECT_FALSE(firsts.contains(3));
    EXPECT_EQ(firsts.size(), 3u);

    int previous = -1;
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        ThemeSound::play(kGlass, "key", 0.4f, player);
        const int v = variantOf(kGlass, output->scheduled.back().pcm);
        // Stops at the first repeat. Starting previous at -1 lets any first variant pass.
        ASSERT_NE(v, previous);
        ASSERT_LT(v, 4);
        seen.insert(v);
        previous = v;
    }
    EXPECT_EQ(seen.size(), 4u);
    // 60 first clicks and 200 of the glass voice; the two feedback sounds played below must leave
    // this at 260.
    EXPECT_EQ(player.scheduled(), 260);

    // One buffer for feedback events, always the same, not counted as a key click.
    ASSERT_EQ(ThemeSound::buffers(kGlass, "correct").size(), 1u);
    ThemeSound::play(kGlass, "correct", 1.0f, player);
    ThemeSound::play(kGlass, "correct", 1.0f, player);
    EXPECT_EQ(output->scheduled.back().pcm, ThemeSound::buffers(kGlass, "correct")[0]);
    EXPECT_EQ(output->scheduled.back().volume, 1.0f);
    EXPECT_EQ(player.scheduled(), 260);
}

namespace {

// Plays into a sink that can be recorded. The recorder is a member and so is built before SetUp
// runs. Without a PulseAudio server the test is skipped, not failed; with one, the sink has to
// appear as an output device before the body starts, because the output is opened by its name.
struct RecordedSoundTest : ::testing::Test {
    void SetUp() override {
        testsupport::ensureCoreApp();
        if (!recorder.available())
            GTEST_SKIP() << "no PulseAudio server";
        ASSERT_TRUE(testsupport::waitForOutputDevice(recorder.sinkName()));
    }
    testsupport::NullSinkRecorder recorder;
};

} // namespace

TEST_F(RecordedSoundTest, AThemeClickAndAWaveEffectAreHeardAsRendered) {
    auto output = std::make_shared<platform::SinkAudioOutput>(recorder.sinkName());
    KeyClickPlayer player(4, output);
    QTemporaryDir dir;
    const QString effect = dir.filePath("correct.wav");
    const std::vector<float> tone = testsupport::sine(880, 0.25, 0.5);
    QFile file(effect);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testsupport::wav16(tone, 44100, 1));
    file.close();

    const Voice punch{"punch", Wave::stab, 0};
    ASSERT_TRUE(recorder.start());
    ThemeSound::play(punch, "key", 1.0f, player);
    // The condition never holds, so this waits the full 300 ms and gives the click time to be
    // heard before recording stops.
    testsupport::waitUntil([] { return false; }, 300);
    const std::vector<float> click = testsupport::closeGaps(recorder.stop());

    ASSERT_TRUE(recorder.start());
    // Played straight through the player rather than ThemeSound, as a file effect and not a key
    // click.
    player.play(player.cachedBuffer(effect), 1.0f, false);
    testsupport::waitUntil([] { return false; }, 500);
    const std::vector<float> heardEffect = testsupport::closeGaps(recorder.stop());

    // Which variant was played is not known here, so the recording is compared with all of them
    // and the best match counts.
    double best = 0;
    for (const platform::Pcm &variant : ThemeSound::buffers(punch, "key"))
        best = std::max(best, testsupport::bestCorrelation(click, *variant));
    EXPECT_GT(best, testsupport::kHeardCorrelation);
    EXPECT_GT(testsupport::bestCorrelation(heardEffect, tone), testsupport::kHeardCorrelation);
    // Correlation alone could pass a sound that was cut short, so the distance between first and
    // last audible sample must also match the length of the tone.
    EXPECT_NEAR(static_cast<double>(testsupport::lastSound(heardEffect) -
                                    testsupport::firstSound(heardEffect)),
                tone.size(), testsupport::kHeardLengthSlack);
}
