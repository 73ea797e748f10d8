#pragma once
// The effect runner's audio service over the application's speaker, applying the learner's
// sound preferences.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/AppServices/Speaker.h"
#include "Learner/AppTypes/Prefs.h"
#include "Study/EffectRunner.h"

namespace studyhost {

class SpeakerAudio final : public study::AudioService {
public:
    // The learner's preferences, read in place on every sound (each key click); null for the
    // defaults.
    using PrefsSource = std::function<const apptypes::Prefs *()>;
    using MediaSource = std::function<std::optional<std::string>(const std::string &itemRef)>;

    SpeakerAudio(std::shared_ptr<appservices::Speaker> speaker, PrefsSource prefs,
                 MediaSource media);

    // Whether an item is spoken at all is the engine's choice; only voice and rate come from
    // the preferences here.
    void play(const std::string &itemRef, const std::string &text, float rate) override;
    // Key clicks follow `keyClick`, the correct and wrong sounds follow `sounds`.
    void sfx(qwcore::SfxKind kind) override;
    // Cancels the speech wait first, then stops the player and the synthesizer.
    void stop() override;

    const std::shared_ptr<appservices::Speaker> &speaker() const { return speaker_; }

private:
    const apptypes::Prefs &prefs() const;

    std::shared_ptr<appservices::Speaker> speaker_;
    PrefsSource prefs_;
    MediaSource media_;
};

} // namespace studyhost
