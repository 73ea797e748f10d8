#include "Platform/Audio/SpeechSynthesizer.h"

#include <QPointer>
#include <QThreadPool>

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "Platform/Audio/AudioDecoder.h"

namespace platform {
namespace {

// espeak-ng keeps global state: every call runs on the one thread of this pool.
class EspeakSynthesizer final : public SpeechSynthesizer {
public:
    EspeakSynthesizer() { pool_.setMaxThreadCount(1); }
    ~EspeakSynthesizer() override { pool_.waitForDone(); }

    void synthesize(Request request, QObject *context, Done done) override {
        QPointer<QObject> target(context);
        pool_.start([this, request = std::move(request), target, done = std::move(done)] {
            Pcm pcm = render(request);
            if (!target)
                return;
            QMetaObject::invokeMethod(
                target.data(),
                [target, done, pcm] {
                    if (target)
                        done(pcm);
                },
                Qt::QueuedConnection);
        });
    }

private:
    static int collect(short *wav, int count, espeak_EVENT *events) {
        if (wav && count > 0 && events) {
            auto *out = static_cast<std::vector<std::int16_t> *>(events->user_data);
            out->insert(out->end(), wav, wav + count);
        }
        return 0; // continue
    }

    bool ensureInitialized() {
        if (rate_ == 0) {
            rate_ = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, 0);
            if (rate_ <= 0) {
                rate_ = -1;
                return false;
            }
            espeak_SetSynthCallback(&EspeakSynthesizer::collect);
        }
        return rate_ > 0;
    }

    Pcm render(const Request &request) {
        if (request.text.empty() || !ensureInitialized())
            return nullptr;
        std::string language = request.language;
        std::transform(language.begin(), language.end(), language.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (language.starts_with("vi"))
            language = "vi";
        espeak_VOICE spec;
        std::memset(&spec, 0, sizeof spec);
        spec.languages = language.c_str();
        if (espeak_SetVoiceByProperties(&spec) != EE_OK)
            return nullptr;
        espeak_SetParameter(espeakRATE, wordsPerMinute(request.rate), 0);
        std::vector<std::int16_t> samples;
        const espeak_ERROR err =
            espeak_Synth(request.text.c_str(), request.text.size() + 1, 0, POS_CHARACTER, 0,
                         espeakCHARS_UTF8, nullptr, &samples);
        if (err != EE_OK || samples.empty())
            return nullptr;
        return convertPcm16(samples, rate_);
    }

    QThreadPool pool_;
    int rate_ = 0; // espeak's sample rate once initialised; -1 when it failed
};

} // namespace

int wordsPerMinute(float rate) {
    if (!std::isfinite(rate))
        rate = 0.5f;
    return std::clamp(static_cast<int>(std::lround(175.0 * rate / 0.5)), 80, 450);
}

std::shared_ptr<SpeechSynthesizer> espeakSynthesizer() {
    // Kept to the end of the process, as the thread it runs on.
    static auto *synth =
        new std::shared_ptr<SpeechSynthesizer>(std::make_shared<EspeakSynthesizer>());
    return *synth;
}

} // namespace platform
