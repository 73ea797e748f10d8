#pragma once
// Listens to the microphone while the learner reads a phrase aloud and returns the recognised
// English words with their timing. Lives on the main thread; decoding runs on a worker thread.
// Each turn has a generation number: starting a turn cancels the previous one and its stop
// timer, and a late result of an older turn is dropped.

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Result.h"
#include "KQSpeaking/SpeechGrader.h"
#include "Platform/Speech/Microphone.h"
#include "Platform/Speech/SpeechDecoder.h"

namespace kqspeaking {

class Recognizer : public QObject {
    Q_OBJECT
public:
    // Travels as the detail of a failed start; `denied` is for callers that report refused
    // permissions.
    enum class Failure { denied, unavailable };
    using Words = std::vector<SpeechGrader::Heard>;

    // pocketsphinx's en-US model and the default microphone; without the model every start
    // fails as unavailable.
    explicit Recognizer(QObject *parent = nullptr);
    // A null decoder makes the recogniser unavailable.
    Recognizer(std::unique_ptr<platform::SpeechDecoder> decoder,
               std::unique_ptr<platform::Microphone> microphone, QObject *parent = nullptr);
    ~Recognizer() override;

    // Linux asks no permission: true when the speech model and an input device exist.
    static bool authorize();
    // Whether the en-US speech model is installed (Debian package pocketsphinx-en-us).
    static bool modelInstalled();

    // `hint` is the text about to be read. Fails with Failure::unavailable as the detail, or
    // with the microphone's own error; `listening` then stays false.
    foundation::Result<void> start(const std::string &hint);
    // Calls `done` on the main thread with the turn's words: at once when not listening, else
    // on the final result or after the stop timeout, whichever comes first. The timeout counts
    // from the moment the decoder has taken in all the turn's audio: while it is still catching
    // up with audio heard before the stop (a busy machine), the wait goes on as long as it makes
    // progress, so what the learner said is not cut off. A turn started before that ends this
    // one: `done` gets the words heard so far.
    void stop(std::function<void(Words)> done);

    bool listening() const { return listening_; }
    // The newest words of this turn, partial or final; empty until some are heard.
    const Words &latest() const { return latest_; }
    // Decoding never leaves the machine.
    bool onDevice() const { return decoder_ != nullptr; }
    // The input level (0..1) of every microphone buffer, on the main thread.
    std::function<void(double)> onLevel;

    void setStopTimeout(std::chrono::milliseconds timeout) { stopTimeout_ = timeout; }

    // Level of a buffer: dBFS of its RMS mapped from -50..0 onto 0..1.
    static double level(std::span<const float> samples);

private:
    void heard(std::uint64_t generation, std::vector<platform::RecognizedWord> words, bool final);
    void finishing(std::uint64_t generation);
    void stopTimedOut();
    void resolveFinish();

    std::shared_ptr<platform::SpeechDecoder> decoder_;
    std::unique_ptr<platform::Microphone> microphone_;
    QThreadPool worker_; // one thread, so the decoder's calls keep their order
    // Calls the worker has begun, counted on the worker; the stop timer reads it.
    std::shared_ptr<std::atomic<std::uint64_t>> decoded_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t decodedAtTimer_ = 0;
    bool finishing_ = false; // the decoder has all of the stopped turn's audio
    QTimer stopTimer_;
    std::chrono::milliseconds stopTimeout_{3000};
    std::uint64_t generation_ = 0;
    Words latest_;
    std::function<void(Words)> finish_;
    bool listening_ = false;
};

} // namespace kqspeaking
