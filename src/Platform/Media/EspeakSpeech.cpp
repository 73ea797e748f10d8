/*
 * Turns text into 16-bit samples with espeak-ng and hands them to convertPcm16. The library is
 * initialised on first use, and synthesis delivers its audio in pieces to a callback that appends
 * them to the caller's vector.
 */
#include "Platform/Media/MediaParts.h"

#include <espeak-ng/speak_lib.h>

#include <cstring>

namespace platform::media {
namespace {

int collect(short *wav, int count, espeak_EVENT *events) {
    if (wav && count > 0 && events) {
        auto *out = static_cast<std::vector<std::int16_t> *>(events->user_data);
        out->insert(out->end(), wav, wav + count);
    }
    return 0; // continue
}

// espeak-ng's sample rate once initialised; -1 when that failed. espeak-ng keeps global state,
// so its callers keep to one thread at a time.
int rate = 0;

// Zero means not tried yet; a failure is stored as -1, so later calls return false without trying
// again.
bool ensureInitialized() {
    if (rate == 0) {
        rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, 0);
        if (rate <= 0) {
            rate = -1;
            return false;
        }
        espeak_SetSynthCallback(&collect);
    }
    return rate > 0;
}

} // namespace

Pcm speak(const std::string &text, const std::string &language, int wordsPerMinute) {
    if (text.empty() || !ensureInitialized())
        return nullptr;
    espeak_VOICE spec;
    std::memset(&spec, 0, sizeof spec);
    spec.languages = language.c_str();
    if (espeak_SetVoiceByProperties(&spec) != EE_OK)
        return nullptr;
    espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
    std::vector<std::int16_t> samples;
    // Synchronous output means the samples are complete when this returns, so a local vector can
    // serve as user data. The size includes the terminating null.
    const espeak_ERROR err = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                          espeakCHARS_UTF8, nullptr, &samples);
    if (err != EE_OK || samples.empty())
        return nullptr;
    return convertPcm16(samples, rate);
}

} // namespace platform::media
