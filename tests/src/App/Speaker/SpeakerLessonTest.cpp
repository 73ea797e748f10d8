// A sample lesson typed through the study session host over the real speaker: every key click
// and reading the engine asks for reaches the sound output.
#include "App/Speaker/Speaker.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "KQContent/SampleDataset.h"
#include "Platform/Audio/SpeechSynthesizer.h"
#include "App/StudyHost/StudyHost.h"
#include "support/EventLoop.h"
#include "support/FakeAudioOutput.h"
#include "support/ManualTimers.h"
#include "support/StudyHostFakes.h"

namespace {

// Records each request and answers before returning with a tenth of a second of sound, 4410
// samples at 44.1 kHz, so no real speech engine is needed.
struct TextSynth : platform::SpeechSynthesizer {
    std::vector<Request> requests;
    void synthesize(Request r, QObject *, Done done) override {
        requests.push_back(r);
        done(std::make_shared<const std::vector<float>>(4410, 0.1f));
    }
};

// Passes every call on to the real speaker and notes what the session asked for.
struct Witness : appservices::Speaker {
    // Has to be set before the session starts, since every call below is forwarded to it.
    std::shared_ptr<speaker::Speaker> real;
    int clicks = 0, correct = 0, wrong = 0;
    std::vector<std::string> phrases;

    double phrase(const std::optional<std::string> &clip, const std::string &text,
                  const std::string &voice, double rate) override {
        phrases.push_back(text);
        return real->phrase(clip, text, voice, rate);
    }
    // Every name other than "correct" counts as wrong, so the two counters together equal the
    // number of effect calls.
    void sfx(const std::string &name) override {
        (name == "correct" ? correct : wrong) += 1;
        real->sfx(name);
    }
    void click() override {
        ++clicks;
        real->click();
    }
    void stopPlayerAndSynth() override { real->stopPlayerAndSynth(); }
    // The session waits on the real speaker's own gate, so the end of a sound played there can end
    // the wait.
    kqtyping::SpeechGate &speechGate() override { return real->speechGate(); }
};

} // namespace

TEST(SpeakerLessonTest, ClicksAndReadingsOfATypedLessonReachTheOutput) {
    testsupport::ensureCoreApp();
    // Falls back to the working directory when the variable is unset, so the test can also be run
    // from the source root.
    const char *root = std::getenv("QW_SOURCE_DIR");
    auto data = kqcontent::SampleDatasetV2::load(std::filesystem::path(root ? root : ".") /
                                                 "resources" / "sample-data");
    ASSERT_TRUE(data);
    // An unknown id becomes an empty lesson, which the next line reports as a failure instead of
    // dereferencing nothing.
    const kqtyping::Lesson lesson = data->lesson("U03-v-u1").value_or(kqtyping::Lesson{});
    ASSERT_FALSE(lesson.paras.empty());

    QTemporaryDir dir;
    auto output = std::make_shared<testsupport::FakeAudioOutput>();
    auto synth = std::make_shared<TextSynth>();
    auto witness = std::make_shared<Witness>();
    // The shipped effect sounds; no theme voice, so the key click is "sounds/key.wav".
    witness->real = std::make_shared<speaker::Speaker>(speaker::Speaker::Services{
        output, synth, QString::fromStdString(std::string(root ? root : ".") + "/resources/media"),
        false, nullptr});

    auto app = std::make_shared<testsupport::FakeCoordinator>();
    // Reading words aloud and autoplay are turned on, so the session has readings to ask for. The
    // overrides are stored before the host is created.
    app->settingsStore.overrides = study::CoreBridge::overridesJSON(
        false, false, /*readWord=*/true, /*autoPlay=*/true, false, false, "telex", false, {}, {});
    // Takes all roles from the fake coordinator and swaps only the speaker for the witness.
    studyhost::StudyHost::Roles roles = studyhost::StudyHost::Roles::of(app);
    roles.speaker = witness;
    testsupport::ManualTimers timers;
    // The host's clock reads this variable by reference; the loop moves it on by 100 ms per key,
    // so time passes without real waiting.
    double now = 1'700'000'000'000.0;
    auto made = studyhost::StudyHost::create(
        roles, "U03-v-u1", apptypes::Skill::vocab, "vocab", lesson, [&] { return now; },
        timers.scheduler());
    ASSERT_TRUE(made) << made.error().describe();
    const std::shared_ptr<studyhost::StudyHost> host = *made;
    study::StudyStore &store = host->store();
    bool typedAWrongKey = false;
    // The cap of 5000 keeps a stuck lesson from looping forever; the assertion on finished() after
    // the loop then reports it.
    for (int i = 0; i < 5000 && !store.finished(); ++i) {
        // Delayed steps run before the next key is read, so the key belongs to the current state.
        timers.fireAll();
        const std::string next = store.typing().nextKey;
        now += 100;
        // Once only, "q" is typed where "a" is expected, to provoke the wrong-key effect. The
        // expected "a" still follows below in the same pass.
        if (!typedAWrongKey && next == "a") {
            store.send(qwcore::InputEvent::character("q"));
            typedAWrongKey = true;
        }
        // An empty next key means there is nothing to type at this point, so the skip command
        // moves the lesson on.
        store.send(next.empty() ? qwcore::InputEvent::command({qwcore::ShortcutCmd::Type::skip, 0})
                                : qwcore::InputEvent::character(next));
    }
    timers.fireAll();
    ASSERT_TRUE(store.finished());

    // Key clicks: one shipped click buffer per click the engine asked for, at 0.4.
    ASSERT_GT(witness->clicks, 20);
    // Channels 0 and 1 carry speech and clips, so effects and clicks are found from 2 upward.
    // Volume tells them apart: 0.4 for a click, 1.0 for an effect.
    std::size_t clickBuffers = 0, effects = 0;
    for (const auto &s : output->scheduled) {
        if (s.channel >= 2 && std::abs(s.volume - 0.4f) < 1e-6f)
            ++clickBuffers;
        if (s.channel >= 2 && s.volume == 1.0f)
            ++effects;
    }
    // Equality catches both a lost click and a doubled one.
    EXPECT_EQ(clickBuffers, static_cast<std::size_t>(witness->clicks));
    EXPECT_EQ(effects, static_cast<std::size_t>(witness->correct + witness->wrong));
    EXPECT_TRUE(typedAWrongKey);
    EXPECT_GT(witness->wrong, 0);
    EXPECT_GT(witness->correct, 0);

    // Readings: the items have no clip here, so each is spoken in English, in order.
    ASSERT_FALSE(witness->phrases.empty());
    // One request for each phrase, which lets the loop compare the two lists by index.
    ASSERT_EQ(synth->requests.size(), witness->phrases.size());
    for (std::size_t i = 0; i < witness->phrases.size(); ++i) {
        SCOPED_TRACE(witness->phrases[i]);
        EXPECT_EQ(synth->requests[i].language, "en-US");
        // Searches within the phrase instead of comparing whole strings, because the speaker trims
        // the text before it is spoken.
        EXPECT_NE(witness->phrases[i].find(synth->requests[i].text), std::string::npos);
    }
}
