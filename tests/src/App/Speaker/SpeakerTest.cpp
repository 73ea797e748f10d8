/*
 * Drives the speaker with a fake output, a fake synthesizer and manual timers, so playback order,
 * volumes and waits can be checked without sound or delay. Tests put small files in a temporary
 * media folder or a pack store, call the speaker, then inspect which sounds were scheduled on
 * which channel. Nothing finishes by itself: a test ends a sound through the fake output or fires
 * the timers, and this moves queued speech and gate waits along. Since many clips differ in
 * length, the sample count often shows which source was used.
 */
#include "App/Speaker/Speaker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "HeicImage.h"
#include "KQContent/PackStore.h"
#include "Platform/Audio/SpeechSynthesizer.h"
#include "support/AudioTestHelpers.h"
#include "support/EventLoop.h"
#include "support/FakeAudioOutput.h"
#include "support/ManualTimers.h"

using designsystem::ThemeSound::Wave;
using speaker::Speaker;
using testsupport::FakeAudioOutput;

namespace {

// Answers before synthesize() returns, so an utterance that may start at once is already scheduled
// when the speaker's call comes back. "dog" gives 3 x 4410 = 13230 samples.
struct FakeSynth : platform::SpeechSynthesizer {
    std::vector<Request> requests;
    void synthesize(Request r, QObject *, Done done) override {
        requests.push_back(r);
        // A tenth of a second per character, so lengths are easy to tell apart.
        done(std::make_shared<const std::vector<float>>(r.text.size() * 4410, 0.1f));
    }
};

// Creates the parent folders first, so tests can name nested media paths directly.
void writeFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A voice clip; FFmpeg reads it by its content whatever the file is called.
QByteArray clipOf(double seconds, double hz = 440) {
    // Writes 16-bit mono WAV data even for names ending in .m4a, so these tests need no AAC
    // encoder.
    return testsupport::wav16(testsupport::sine(hz, seconds), 44100, 1);
}

// The fakes are shared between the fixture and each speaker it makes, so a test can read what was
// scheduled or requested and steer playback from outside.
struct SpeakerTest : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<FakeAudioOutput> output = std::make_shared<FakeAudioOutput>();
    std::shared_ptr<FakeSynth> synth = std::make_shared<FakeSynth>();
    std::shared_ptr<testsupport::ManualTimers> timers =
        std::make_shared<testsupport::ManualTimers>();
    QString mediaDir() const { return dir.filePath("media"); }

    void SetUp() override {
        testsupport::ensureCoreApp();
        QDir().mkpath(mediaDir());
    }
    // Without a media argument the speaker reads the fixture's own folder. Muting is passed in
    // explicitly, so it does not depend on the environment.
    std::unique_ptr<Speaker> make(bool muted = false, std::optional<QString> media = {}) {
        return std::make_unique<Speaker>(
            Speaker::Services{output, synth, media ? media : mediaDir(), muted, timers});
    }
    // Channels by opening order: speech, clips, then the key-click pool on its first sound.
    std::vector<FakeAudioOutput::Scheduled> on(int channel) const {
        // Copies the channel's sounds in the order they were scheduled. Positions in this list are
        // not positions in output->scheduled; finish() needs the latter, which indexOf() supplies.
        std::vector<FakeAudioOutput::Scheduled> out;
        for (const auto &s : output->scheduled)
            if (s.channel == channel)
                out.push_back(s);
        return out;
    }
    // Finds the nth sound of a channel, counted from 0, as an index into output->scheduled. The
    // countdown moves only on a matching channel: with nth = 1 the first match is passed over and
    // the second returned. SIZE_MAX means there is no such sound.
    std::size_t indexOf(int channel, std::size_t nth = 0) const {
        for (std::size_t i = 0; i < output->scheduled.size(); ++i)
            if (output->scheduled[i].channel == channel && nth-- == 0)
                return i;
        return SIZE_MAX;
    }
    static constexpr int kSpeech = 0;
    static constexpr int kClips = 1;
    // Effects such as "correct" land here as well as clicks, when they are the first sound of that
    // pool.
    static constexpr int kFirstClick = 2;
};

} // namespace

TEST_F(SpeakerTest, PhraseWithoutAClipSpeaksEnglishAndReturnsZero) {
    auto s = make();
    // Zero says that no clip is playing, so there is no length to report; the text is spoken
    // instead, with the surrounding blanks trimmed off.
    EXPECT_EQ(s->phrase(std::nullopt, "  a cat\n", "us-af_heart", 1.0), 0);
    ASSERT_EQ(synth->requests.size(), 1u);
    EXPECT_EQ(synth->requests[0].text, "a cat");
    EXPECT_EQ(synth->requests[0].language, "en-US");
    EXPECT_EQ(on(kSpeech).size(), 1u);
    // A clip id with nothing behind it falls back the same way.
    EXPECT_EQ(s->phrase("missing", "dog", "us-af_heart", 1.0), 0);
    EXPECT_EQ(synth->requests.back().text, "dog");
}

TEST_F(SpeakerTest, EnglishLanguageAndRateByVoiceAndMultiplier) {
    auto s = make();
    struct Case {
        const char *voice;
        double rate;
        const char *language;
        float speechRate;
    };
    // A "gb-" voice selects British English, and the others here, even an unknown name, American.
    // The rate does not simply scale with the multiplier: 2.0 gives 0.75, not 1.04, and 0.5 gives
    // 0.35, not 0.26. A multiplier that is not a number ends up at 0.35 as well.
    const std::vector<Case> cases{
        {"gb-bm_george", 1.0, "en-GB", 0.52f},         {"us-af_heart", 1.0, "en-US", 0.52f},
        {"gb-bf_emma", 2.0, "en-GB", 0.75f},           {"anything", 0.5, "en-US", 0.35f},
        {"us-af_heart", std::nan(""), "en-US", 0.35f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.voice) + " " + std::to_string(c.rate));
        s->say("hello", c.voice, c.rate);
        EXPECT_EQ(synth->requests.back().language, c.language);
        EXPECT_NEAR(synth->requests.back().rate, c.speechRate, 1e-6);
    }
    // Text of nothing but white space makes no request, so the count stays at one per case.
    s->say(" \t\n", "us-af_heart", 1.0);
    EXPECT_EQ(synth->requests.size(), cases.size());
}

TEST_F(SpeakerTest, EnglishSpeechQueuesBehindTheUtteranceInProgress) {
    auto s = make();
    s->say("one", "us-af_heart", 1.0);
    s->say("three", "us-af_heart", 1.0);
    // Only "one" has reached the output, recognisable by its three letters; "three" is held back
    // by the speaker.
    ASSERT_EQ(on(kSpeech).size(), 1u);
    EXPECT_EQ(on(kSpeech)[0].pcm->size(), 3u * 4410);
    // Reporting the end of the first utterance is what releases the next.
    output->finish(indexOf(kSpeech));
    ASSERT_EQ(on(kSpeech).size(), 2u);
    EXPECT_EQ(on(kSpeech)[1].pcm->size(), 5u * 4410);
    // No stop was issued on the channel, so the queue moved on without cutting anything off.
    EXPECT_EQ(output->stops[kSpeech], 0);
}

TEST_F(SpeakerTest, VietnameseSpeechInterruptsAndReturnsItsCeiling) {
    auto s = make();
    s->say("one two", "us-af_heart", 1.0);
    // Taken as a baseline, so only stops caused by the Vietnamese call are counted.
    const int stopsBefore = output->stops[kSpeech];
    // Returns an upper limit in seconds for the reading, not its measured length; for this short
    // text it is at least 4.
    EXPECT_GE(s->sayVi("xin chào", 1.0), 4.0);
    EXPECT_EQ(synth->requests.back().language, "vi-VN");
    EXPECT_NEAR(synth->requests.back().rate, 0.56f, 1e-6);
    EXPECT_EQ(output->stops[kSpeech], stopsBefore + 1);
    EXPECT_EQ(on(kSpeech).size(), 2u); // playing at once, not queued

    // The limit is worked out in advance from the call: nothing has finished playing here, yet
    // 17.4 seconds comes back at once.
    EXPECT_NEAR(s->sayVi("một hai ba bốn năm sáu bảy tám chín mười", 0.4), 17.4, 1e-9);
    // Blank text: nothing spoken and nothing stopped.
    const int stops = output->stops[kSpeech] + output->stops[kClips];
    EXPECT_EQ(s->sayVi("   ", 1.0), 0);
    EXPECT_EQ(output->stops[kSpeech] + output->stops[kClips], stops);
}

TEST_F(SpeakerTest, ClipsPlayAtTheirRateWithThePitchKept) {
    writeFile(mediaDir() + "/voices/us-af_heart/cat.m4a", clipOf(2.3));
    auto s = make();
    // The returned length is the one at the played rate: 2.3 / 1.15 = 2.0 seconds.
    EXPECT_NEAR(s->phrase("cat", "a cat", "us-af_heart", 1.15), 2.0, 1e-3);
    EXPECT_TRUE(synth->requests.empty());
    ASSERT_EQ(on(kClips).size(), 1u);
    // The buffer itself has been stretched to about 88200 samples, so the output needs no rate of
    // its own.
    EXPECT_NEAR(static_cast<double>(on(kClips)[0].pcm->size()), 2.0 * 44100, 50);
    EXPECT_EQ(on(kClips)[0].volume, 1.0f);
    // Still a 440 Hz tone: the pitch did not move with the rate.
    const auto &pcm = *on(kClips)[0].pcm;
    // Covers one second and leaves out the first tenth. At 440 Hz that makes 880 sign changes; if
    // the clip were only played faster, the tone would rise to 506 Hz and give about 1012.
    int crossings = 0;
    for (std::size_t i = 4411; i < 4410 * 11; ++i)
        crossings += (pcm[i - 1] < 0) != (pcm[i] < 0);
    EXPECT_NEAR(crossings, 2 * 440, 10);

    // Rates that are not positive numbers play at normal speed.
    for (const double bad : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(bad);
        // Zero, negative and NaN rates leave the clip at its full 2.3 seconds instead of dividing
        // by them.
        EXPECT_NEAR(s->phrase("cat", "a cat", "us-af_heart", bad), 2.3, 1e-3);
        EXPECT_NEAR(static_cast<double>(on(kClips).back().pcm->size()), 2.3 * 44100, 2);
    }
}

TEST_F(SpeakerTest, MediaFolderFirstThenDownloads) {
    // The three playable clips last 1.0, 0.5 and 0.25 seconds, so the returned length tells which
    // copy was played.
    writeFile(mediaDir() + "/voices/us-af_heart/both.m4a", clipOf(1.0));
    auto store =
        std::make_shared<kqcontent::PackStore>(dir.filePath("packs"), kqcontent::SymmetricKey{});
    // Pack entries use the same relative path as the media folder, with "media/" in front.
    store->write("media/voices/us-af_heart/both.m4a", clipOf(0.5));
    store->write("media/voices/us-af_heart/packed.m4a", clipOf(0.25));
    store->write("media/voices/us-af_heart/broken.m4a", "not a sound");
    auto s = make();
    // The store is attached after construction; the speaker looks into it when a clip is asked
    // for.
    s->downloads = store;
    EXPECT_NEAR(s->phrase("both", "x", "us-af_heart", 1.0), 1.0, 1e-3);
    EXPECT_NEAR(s->phrase("packed", "x", "us-af_heart", 1.0), 0.25, 1e-3);
    EXPECT_EQ(s->phrase("broken", "x", "us-af_heart", 1.0), 0); // unplayable: speech
    // Of the three phrases only the broken clip went to the synthesizer.
    EXPECT_EQ(synth->requests.size(), 1u);
}

TEST_F(SpeakerTest, MediaNamesFromContentStayInsideTheMediaFolder) {
    // A clip outside the media folder, and a link inside it that leads out.
    writeFile(dir.filePath("secret.m4a"), clipOf(1.0));
    // A proper clip in the same folder shows at the end that the refusals come from the names and
    // not from the setup.
    writeFile(mediaDir() + "/voices/us-af_heart/ok.m4a", clipOf(0.5));
    ASSERT_TRUE(
        QFile::link(dir.filePath("secret.m4a"), mediaDir() + "/voices/us-af_heart/linked.m4a"));
    auto s = make();
    // The first name would really lead to a file: from media/voices/us-af_heart, three steps up
    // reach the folder that holds secret.m4a. The others cover a bare "..", a separator, a voice
    // that climbs out, an empty name, a link whose target lies outside, and a trailing line break.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"../../../secret", "us-af_heart"},
        {"..", "us-af_heart"},
        {"a/b", "us-af_heart"},
        {"ok", "../us-af_heart"},
        {"", "us-af_heart"},
        {"linked", "us-af_heart"},
        {"ok\n", "us-af_heart"},
    };
    for (const auto &[clip, voice] : refused) {
        SCOPED_TRACE(clip + " / " + voice);
        // A refused name is handled like a missing clip: the text is spoken and zero returned.
        EXPECT_EQ(s->phrase(clip, "spoken", voice, 1.0), 0);
    }
    EXPECT_TRUE(on(kClips).empty());
    EXPECT_GT(s->phrase("ok", "x", "us-af_heart", 1.0), 0);

    for (const char *name : {"ok", "a.b_c-D9"})
        EXPECT_TRUE(Speaker::plainName(name)) << name;
    // Two dots in a row are refused even inside a name, along with both kinds of slash, letters
    // beyond ASCII, spaces and the empty name. Single dots, as in "a.b_c-D9" above, are allowed.
    for (const char *name : {"", "..", "a..b", "a/b", "a\\b", "é", "a b"})
        EXPECT_FALSE(Speaker::plainName(name)) << name;
}

TEST_F(SpeakerTest, MutedSpeakerPlaysClipsAndSpeechSilentlyButNotEffects) {
    writeFile(mediaDir() + "/voices/us-af_heart/cat.m4a", clipOf(0.5));
    writeFile(mediaDir() + "/sounds/correct.wav", clipOf(0.1));
    auto s = make(/*muted=*/true);
    s->phrase("cat", "x", "us-af_heart", 1.0);
    s->sayVi("xin chào", 1.0);
    s->sfx("correct");
    // Muted clips and speech are still scheduled, only at volume zero, so their ends can be
    // reported as usual.
    EXPECT_EQ(on(kClips).back().volume, 0.0f);
    EXPECT_EQ(on(kSpeech).back().volume, 0.0f);
    ASSERT_EQ(on(kFirstClick).size(), 1u);
    EXPECT_EQ(on(kFirstClick)[0].volume, 1.0f);
}

TEST_F(SpeakerTest, EffectsAndClicksFromTheThemeOrFromWaveFiles) {
    // The lengths identify the sounds: 0.1 seconds is 4410 samples and 0.02 seconds is 882.
    writeFile(mediaDir() + "/sounds/correct.wav", clipOf(0.1));
    writeFile(mediaDir() + "/sounds/key.wav", clipOf(0.02, 2000));
    auto s = make();
    s->sfx("correct");
    s->click();
    s->sfx("wrong"); // no file: silence
    s->sfx("../sounds/correct");
    // Four calls but only two sounds: the missing file and the name with a path in it schedule
    // nothing.
    ASSERT_EQ(output->scheduled.size(), 2u);
    EXPECT_EQ(output->scheduled[0].pcm->size(), 4410u);
    EXPECT_EQ(output->scheduled[0].volume, 1.0f);
    EXPECT_EQ(output->scheduled[1].pcm->size(), 882u);
    EXPECT_NEAR(output->scheduled[1].volume, 0.4f, 1e-6);

    // With a theme voice the synthesized sound plays and no file is read.
    const designsystem::ThemeSound::Voice glass{"glass", Wave::glass, 0};
    s->themeVoice = [&] { return glass; };
    // With the file gone, the next effect can only come from the theme.
    ASSERT_TRUE(QFile::remove(mediaDir() + "/sounds/correct.wav"));
    s->sfx("correct");
    // Compares the shared buffer pointers, not the samples, so the theme has to hand out the same
    // buffer on every call.
    EXPECT_EQ(output->scheduled.back().pcm,
              designsystem::ThemeSound::buffers(glass, "correct").front());
    s->click();
    const auto &keys = designsystem::ThemeSound::buffers(glass, "key");
    // The theme may offer several buffers for the key sound, and the test does not fix which one a
    // click picks.
    EXPECT_NE(std::find(keys.begin(), keys.end(), output->scheduled.back().pcm), keys.end());
    // A provider that answers nothing falls back to the files.
    s->themeVoice = [] { return std::nullopt; };
    s->click();
    EXPECT_EQ(output->scheduled.back().pcm->size(), 882u);
}

// Runs the same check for a clip, English speech and Vietnamese speech: the wait stays open while
// the sound plays and ends with true once that sound is finished.
TEST_F(SpeakerTest, GateFinishesAtTheEndOfItsUtteranceOrClip) {
    writeFile(mediaDir() + "/voices/us-af_heart/cat.m4a", clipOf(0.5));
    auto s = make();
    kqtyping::SpeechGate &gate = s->speechGate();
    struct Case {
        const char *name;
        std::function<void()> start;
        int channel;
    };
    const std::vector<Case> cases{
        {"clip", [&] { s->phrase("cat", "x", "us-af_heart", 1.0); }, kClips},
        {"English", [&] { s->phrase(std::nullopt, "dog", "us-af_heart", 1.0); }, kSpeech},
        {"Vietnamese", [&] { s->sayVi("con mèo", 1.0); }, kSpeech},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<bool> result;
        // Two cases share the speech channel, so earlier sounds are counted first; the new sound
        // is then number "before", counted from 0.
        const std::size_t before = on(c.channel).size();
        gate.wait(
            10,
            [&](const QUuid &) {
                c.start();
                return true;
            },
            [&](bool r) { result = r; });
        ASSERT_EQ(on(c.channel).size(), before + 1);
        // Still empty, since the fake output has not reported an end yet.
        EXPECT_FALSE(result);
        // Ends exactly the sound started in this wait, and the result has to be there when the
        // call returns.
        output->finish(indexOf(c.channel, before));
        ASSERT_TRUE(result);
        EXPECT_TRUE(*result);
        EXPECT_FALSE(gate.isWaiting());
    }
}

TEST_F(SpeakerTest, StopsAndNewerSpeechEndTheWaitWithFalse) {
    auto s = make();
    kqtyping::SpeechGate &gate = s->speechGate();
    std::vector<bool> results;
    // Each call opens a new wait around one Vietnamese utterance and adds its outcome to the list,
    // so the list length also shows that no wait answers twice.
    auto waitFor = [&](const std::string &text) {
        gate.wait(
            10,
            [&](const QUuid &) {
                s->sayVi(text, 1.0);
                return true;
            },
            [&](bool r) { results.push_back(r); });
    };
    waitFor("một");
    // Ends the open wait at once; false tells the caller that the reading was cut short.
    s->stopPlayerAndSynth();
    EXPECT_EQ(results, std::vector<bool>{false});
    waitFor("hai");
    s->say("three", "us-af_heart", 1.0); // a newer utterance, not of this wait
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    // The old utterance's completion arrives late and changes nothing.
    output->finish(indexOf(kSpeech, 1));
    // The late end belongs to "hai", the second utterance on the channel and so index 1. Its wait
    // has already been answered, so nothing may be added.
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(SpeakerTest, WithoutADeviceAllIsSilentAndTheWaitEndsOnItsCeiling) {
    output->deviceThere = false;
    writeFile(mediaDir() + "/voices/us-af_heart/cat.m4a", clipOf(0.5));
    writeFile(mediaDir() + "/sounds/key.wav", clipOf(0.02));
    auto s = make();
    // The clip's length is still returned although nothing is scheduled, so a caller that paces
    // itself by it behaves as usual.
    EXPECT_NEAR(s->phrase("cat", "x", "us-af_heart", 1.0), 0.5, 1e-3);
    s->click();
    s->sfx("correct");
    std::optional<bool> result;
    // sayVi() still returns a positive ceiling without a device, so the callback reports a start
    // and the wait stays open.
    s->speechGate().wait(
        6.5, [&](const QUuid &) { return s->sayVi("xin chào", 1.0) > 0; },
        [&](bool r) { result = r; });
    EXPECT_TRUE(output->scheduled.empty());
    // The synthesizer is not even asked when there is nowhere to play the speech.
    EXPECT_TRUE(synth->requests.empty());
    EXPECT_FALSE(result);
    ASSERT_FALSE(timers->queue.empty());
    // With no sound to report an end, the gate's own timer is what remains: 6.5 seconds, queued as
    // 6500 ms.
    EXPECT_EQ(timers->queue.back().first, 6500);
    timers->fireAll();
    // Reaching the ceiling counts as a normal end, so the result is true, unlike after a stop.
    EXPECT_EQ(result, std::optional<bool>(true));
}

TEST_F(SpeakerTest, ImagesByStyleAndNothingWithoutAName) {
    auto s = make();
    // A null image is the answer to each of these: no name, no file, undecodable data, and a style
    // that would leave the images folder.
    EXPECT_TRUE(s->image(std::nullopt, "hoat-hinh").isNull());
    EXPECT_TRUE(s->image("cat", "hoat-hinh").isNull());
    writeFile(mediaDir() + "/images/hoat-hinh/bad.heic", "not an image");
    EXPECT_TRUE(s->image("bad", "hoat-hinh").isNull());
    EXPECT_TRUE(s->image("cat", "../hoat-hinh").isNull());
}

TEST_F(SpeakerTest, ImagesFromTheMediaFolderThenFromDownloads) {
    const QByteArray red = testsupport::heicOf(64, 48, Qt::red);
    // An empty result means that no HEVC encoder was available, so the pictures cannot be made.
    if (red.isEmpty())
        GTEST_SKIP() << "no HEVC encoder";
    const QByteArray blue = testsupport::heicOf(32, 32, Qt::blue);
    // "cat" exists in both places with different size and colour, which shows the one that was
    // chosen; "dog" exists only in the downloads.
    writeFile(mediaDir() + "/images/hoat-hinh/cat.heic", red);
    auto store =
        std::make_shared<kqcontent::PackStore>(dir.filePath("packs"), kqcontent::SymmetricKey{});
    store->write("media/images/hoat-hinh/cat.heic", blue);
    store->write("media/images/den-trang/dog.heic", blue);
    auto s = make();
    s->downloads = store;
    struct Case {
        const char *name;
        const char *style;
        QSize size;
        QColor color;
    };
    const std::vector<Case> cases{
        {"cat", "hoat-hinh", {64, 48}, Qt::red}, // the media folder wins
        {"dog", "den-trang", {32, 32}, Qt::blue},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = s->image(c.name, c.style);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        const QColor centre = image.pixelColor(c.size.width() / 2, c.size.height() / 2);
        // Compared with a margin of 12, because lossy compression and colour conversion shift the
        // values slightly.
        EXPECT_NEAR(centre.red(), c.color.red(), 12);
        EXPECT_NEAR(centre.blue(), c.color.blue(), 12);
    }
    // "dog" is stored only under "den-trang", and the speaker must not fall back to a picture in
    // another style.
    EXPECT_TRUE(s->image("dog", "hoat-hinh").isNull());
}

TEST(SpeakerStatics, VoicesStylesAndMuting) {
    const auto voices = Speaker::voices();
    // Pins the number of voices and the positions of the first and last, so a reordered list fails
    // here.
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_EQ(voices[0].first, "us-af_heart");
    EXPECT_EQ(voices[2].first, "gb-bm_george");
    const auto styles = Speaker::styles();
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(styles[1].first, "sieu-thuc");
    EXPECT_FALSE(styles[1].second.empty());
    // Tests run under the test-host variable.
    qputenv("XCTestConfigurationFilePath", "/tmp/x");
    EXPECT_TRUE(Speaker::mutedByHost());
    // The environment belongs to the whole process, so the variable must not remain set for later
    // tests. The answer changes right after this, which shows that it is looked up on each call
    // and not remembered.
    qunsetenv("XCTestConfigurationFilePath");
    EXPECT_FALSE(Speaker::mutedByHost());
}
