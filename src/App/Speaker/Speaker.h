#pragma once
// The application's one sound output: English and Vietnamese speech, the recorded voice clips
// of lesson items, the sound effects and the key click (synthesized theme sounds or wave
// files), and the item images in the learner's chosen style. Media is looked up first in the
// program's read-only "media" folder, then in the sealed store of downloaded content. Nothing
// is reported to callers: a missing clip falls back to speech, anything else missing is silence.
// Main thread only.

#include <QImage>
#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "App/AppServices/Speaker.h"
#include "DesignSystem/ThemeSound.h"
#include "Foundation/Scheduler.h"
#include "KQTyping/SegmentFlow.h"
#include "Platform/Audio/AudioOutput.h"

namespace kqcontent {
class PackStore;
}
namespace platform {
class SpeechSynthesizer;
}
namespace studyviews {
class KeyClickPlayer;
}

namespace speaker {

class Speaker final : public appservices::Speaker {
public:
    using VoiceProvider = std::function<std::optional<designsystem::ThemeSound::Voice>()>;

    // What the speaker plays through; the defaults are the program's own.
    struct Services {
        std::shared_ptr<platform::AudioOutput> output;
        std::shared_ptr<platform::SpeechSynthesizer> synth;
        std::optional<QString> media = Speaker::media();
        bool muted = Speaker::mutedByHost();
        std::shared_ptr<foundation::Scheduler> gateScheduler;
        // Opens the sound device once the event loop runs; else on `warmUp` (or the first
        // sound).
        bool warmUpAtOnce = true;
    };

    Speaker();
    explicit Speaker(Services services);
    ~Speaker() override;
    Speaker(const Speaker &) = delete;
    Speaker &operator=(const Speaker &) = delete;

    // Opens the sound device now, so that the first key click does not wait for it.
    void warmUp();

    // The program's "media" folder; none without a resource folder.
    static const std::optional<QString> &media();
    // Whether the media folder holds "images".
    static bool bundled();
    // (id, label) of the speaker voices and of the image styles, labels in the current language.
    static std::vector<std::pair<std::string, std::string>> voices();
    static std::vector<std::pair<std::string, std::string>> styles();
    // Clips and speech are muted under a test host ("XCTestConfigurationFilePath") and when the
    // program was started with "-pane".
    static bool mutedByHost();
    // A media name from content: letters, digits, '.', '_' and '-' only, and no "..".
    static bool plainName(const std::string &name);

    // The item's picture in a style; null when there is none or it is not an image.
    QImage image(const std::optional<std::string> &name, const std::string &style);
    // Plays the voice clip at `rate` (pitch kept) and returns its playing time in seconds, or
    // speaks the text in English and returns 0.
    double phrase(const std::optional<std::string> &clip, const std::string &text,
                  const std::string &voice, double rate) override;
    // English speech, queued behind speech in progress.
    void say(const std::string &text, const std::string &voice, double rate);
    // Vietnamese speech, interrupting what is heard; returns an upper bound of its length in
    // seconds, 0 for blank text.
    double sayVi(const std::string &text, double rate);
    void sfx(const std::string &name) override;
    void click() override;
    void stopPlayerAndSynth() override;
    kqtyping::SpeechGate &speechGate() override { return gate_; }

    VoiceProvider themeVoice;
    // The sealed store of downloaded content; none until the coordinator sets it.
    std::shared_ptr<const kqcontent::PackStore> downloads;

    bool muted() const { return services_.muted; }

private:
    struct Utterance {
        std::uint64_t id = 0;
        QUuid token;
        platform::Pcm pcm;
        bool ready = false;
    };

    std::optional<QByteArray> lookup(const QString &relative) const;
    void effect(const std::string &event, const QString &file, float volume, bool keyClick);
    void warmUp(const designsystem::ThemeSound::Voice &voice);
    void speak(const std::string &text, const std::string &language, float rate);
    void playNextUtterance();
    void utteranceEnded(std::uint64_t id, bool played);
    // The token of the gate's wait that a new utterance or clip belongs to; a newer utterance
    // cancels a wait whose speech already started.
    QUuid tokenForNewSpeech();
    void stopPlayback();

    Services services_;
    kqtyping::SpeechGate gate_;
    std::unique_ptr<studyviews::KeyClickPlayer> clickPlayer_;
    std::shared_ptr<platform::AudioChannel> speech_;
    std::shared_ptr<platform::AudioChannel> player_;
    std::deque<Utterance> queue_;
    bool speaking_ = false;
    std::uint64_t nextId_ = 1;
    QUuid boundToken_;
    std::uint64_t clipGeneration_ = 0;
    std::map<QString, platform::Pcm> clipCache_;
    std::map<QString, QString> soundPaths_; // "sounds/..." to the file found for it
    std::set<std::string> warmed_; // theme voices whose sounds are rendered or on their way
    QObject context_; // synthesis results and completions are dropped once the speaker is gone
};

} // namespace speaker
