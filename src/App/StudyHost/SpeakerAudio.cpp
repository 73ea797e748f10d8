/*
 * Forwards a round's phrases, key clicks and verdict sounds to the shared speaker, asking for the
 * preferences anew on each sound, so a changed setting applies at once; without a speaker, play,
 * sfx and stop do nothing.
 */
#include "App/StudyHost/SpeakerAudio.h"

#include "KQTyping/SegmentFlow.h"

namespace studyhost {

SpeakerAudio::SpeakerAudio(std::shared_ptr<appservices::Speaker> speaker, PrefsSource prefs,
                           MediaSource media)
    : speaker_(std::move(speaker)), prefs_(std::move(prefs)), media_(std::move(media)) {}

const apptypes::Prefs &SpeakerAudio::prefs() const {
    // Static, so that the returned reference stays valid when the source gives null.
    static const apptypes::Prefs defaults;
    const apptypes::Prefs *current = prefs_();
    return current ? *current : defaults;
}

void SpeakerAudio::play(const std::string &itemRef, const std::string &text, float rate) {
    if (!speaker_)
        return;
    const apptypes::Prefs &prefs = this->prefs();
    // The two rates multiply: a requested 0.8 with a preferred 1.5 is spoken at 1.2.
    speaker_->phrase(media_(itemRef), text, prefs.voice, static_cast<double>(rate) * prefs.rate);
}

void SpeakerAudio::sfx(qwcore::SfxKind kind) {
    if (!speaker_)
        return;
    const apptypes::Prefs &prefs = this->prefs();
    switch (kind) {
    case qwcore::SfxKind::keyClick:
        if (prefs.keyClick)
            speaker_->click();
        break;
    case qwcore::SfxKind::correct:
        if (prefs.sounds)
            speaker_->sfx("correct");
        break;
    case qwcore::SfxKind::wrong:
        if (prefs.sounds)
            speaker_->sfx("wrong");
        break;
    }
}

void SpeakerAudio::stop() {
    if (!speaker_)
        return;
    speaker_->speechGate().cancel();
    speaker_->stopPlayerAndSynth();
}

} // namespace studyhost
