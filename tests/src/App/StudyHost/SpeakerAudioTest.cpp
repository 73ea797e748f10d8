/*
 * Drives SpeakerAudio against a fake speaker that keeps a text log, to check how preferences,
 * voice, rate and clip lookup turn into speaker calls. The preferences are handed out by pointer,
 * so a test edits them in place and the next call sees the change. Tests compare the whole log, so
 * an extra call fails as surely as a lost one.
 */
#include "App/StudyHost/SpeakerAudio.h"

#include <gtest/gtest.h>

#include "support/StudyHostFakes.h"

using qwcore::SfxKind;
using studyhost::SpeakerAudio;

namespace {

struct AudioFixture : ::testing::Test {
    std::shared_ptr<testsupport::FakeSpeaker> speaker =
        std::make_shared<testsupport::FakeSpeaker>();
    apptypes::Prefs prefs;
    std::vector<std::string> mediaAsked;
    // Declared after speaker because members are built in declaration order and this initializer
    // copies speaker.
    SpeakerAudio audio{speaker, [this] { return &prefs; },
                       [this](const std::string &ref) -> std::optional<std::string> {
                           mediaAsked.push_back(ref);
                           if (ref == "with-clip")
                               return "clips/1.m4a";
                           return std::nullopt;
                       }};
};

} // namespace

using SpeakerAudioTest = AudioFixture;

TEST_F(SpeakerAudioTest, SoundEffectsFollowTheSoundPreferences) {
    struct Case {
        bool sounds;
        bool keyClick;
        std::vector<std::string> heard; // after keyClick, correct, wrong
    };
    const std::vector<Case> cases = {
        {true, true, {"click", "sfx correct", "sfx wrong"}},
        {true, false, {"sfx correct", "sfx wrong"}},
        {false, true, {"click"}},
        {false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.sounds) + std::to_string(c.keyClick));
        // One speaker serves all four cases, so the log must start empty.
        speaker->log.clear();
        prefs.sounds = c.sounds;
        prefs.keyClick = c.keyClick;
        for (SfxKind kind : {SfxKind::keyClick, SfxKind::correct, SfxKind::wrong})
            audio.sfx(kind);
        EXPECT_EQ(speaker->log, c.heard);
    }
}

TEST_F(SpeakerAudioTest, PlayUsesTheClipTheVoiceAndBothRates) {
    prefs.voice = "vi-female";
    prefs.rate = 1.5;
    prefs.sounds = false; // speech is not a sound effect
    audio.play("with-clip", "wake up", 0.8f);
    audio.play("no-clip", "go", 1.0f);
    EXPECT_EQ(mediaAsked, (std::vector<std::string>{"with-clip", "no-clip"}));
    // The rates multiply: 1.0 times the preferred 1.5 gives 1.5. A phrase without a clip is logged
    // with "-".
    EXPECT_EQ(speaker->log,
              (std::vector<std::string>{"phrase clips/1.m4a wake up vi-female " +
                                            std::to_string(static_cast<double>(0.8f) * 1.5),
                                        "phrase - go vi-female " + std::to_string(1.5)}));
}

TEST_F(SpeakerAudioTest, StopCancelsTheSpeechWaitBeforeStoppingThePlayer) {
    std::optional<bool> waited;
    speaker->gate.wait(
        5, [](const QUuid &) { return true; }, [&](bool ok) { waited = ok; });
    ASSERT_TRUE(speaker->gate.isWaiting());
    audio.stop();
    // The optional tells a callback that got false from one that never ran.
    EXPECT_EQ(waited, false);
    EXPECT_EQ(speaker->log, std::vector<std::string>{"stop"}); // the gate was already released
}
