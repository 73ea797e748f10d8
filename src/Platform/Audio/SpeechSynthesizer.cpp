/*
 * Turns text into samples with espeak-ng and hands them back to the caller's thread. synthesize()
 * queues a task on a pool of one thread, which renders the texts in turn and posts each result to
 * the context's event loop. An empty text or an absent media library still leads to a call of
 * done, with null samples.
 */
#include "Platform/Audio/SpeechSynthesizer.h"

#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "Platform/Audio/MediaLibrary.h"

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
    static Pcm render(const Request &request) {
        if (request.text.empty())
            return nullptr;
        const MediaSound *media = mediaSound();
        if (!media)
            return nullptr;
        std::string language = request.language;
        // Lowercased first, so "vi-VN" becomes "vi-vn" and is then cut to "vi", while "en-US"
        // stays whole as "en-us". The unsigned char parameter keeps tolower defined for bytes
        // above 127.
        std::transform(language.begin(), language.end(), language.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (language.starts_with("vi"))
            language = "vi";
        return media->speak(request.text, language, wordsPerMinute(request.rate));
    }

    QThreadPool pool_;
};

} // namespace

int wordsPerMinute(float rate) {
    if (!std::isfinite(rate))
        rate = 0.5f;
    // A rate of 0.75 gives 262.5, rounded to 263; 0.2 gives 70, raised to 80. NaN or infinity has
    // already become the normal 175.
    return std::clamp(static_cast<int>(std::lround(175.0 * rate / 0.5)), 80, 450);
}

std::shared_ptr<SpeechSynthesizer> espeakSynthesizer() {
    // Kept to the end of the process, as the thread it runs on.
    static auto *synth =
        new std::shared_ptr<SpeechSynthesizer>(std::make_shared<EspeakSynthesizer>());
    return *synth;
}

} // namespace platform
