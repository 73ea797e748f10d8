/*
 * Runs one listening turn at a time: microphone buffers become 16-bit samples and go to the
 * decoder as jobs on a one-thread pool, in the order begin, feed, finish. Words come back as
 * queued calls on this object, tagged with their turn's generation, and heard() stores them in
 * latest_. stop() parks its callback in finish_, and resolveFinish() releases it on the final
 * words, on a timeout or when the next turn starts.
 */
#include "KQSpeaking/Recognizer.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kqspeaking {
namespace {

// Counted in samples, so the pace of partial words follows the audio fed and not the clock.
constexpr std::size_t kPartialEvery = platform::SpeechDecoder::sampleRate / 4;

// A decoder that fails to load is logged and becomes null, so construction still succeeds and
// start() reports the failure.
std::unique_ptr<platform::SpeechDecoder> loadDecoder() {
    auto decoder = platform::pocketsphinxDecoder();
    if (!decoder) {
        qWarning("speech recognition is off: %s", decoder.error().describe().c_str());
        return nullptr;
    }
    return std::move(*decoder);
}

Recognizer::Words toHeard(const std::vector<platform::RecognizedWord> &words) {
    Recognizer::Words out;
    out.reserve(words.size());
    for (const auto &word : words)
        out.push_back({word.text, word.at, word.dur});
    return out;
}

} // namespace

Recognizer::Recognizer(QObject *parent)
    : Recognizer(loadDecoder(), platform::qtMicrophone(), parent) {}

Recognizer::Recognizer(std::unique_ptr<platform::SpeechDecoder> decoder,
                       std::unique_ptr<platform::Microphone> microphone, QObject *parent)
    : QObject(parent), decoder_(std::move(decoder)), microphone_(std::move(microphone)) {
    worker_.setMaxThreadCount(1);
    // Each wait is armed anew by stop(), finishing() or stopTimedOut().
    stopTimer_.setSingleShot(true);
    connect(&stopTimer_, &QTimer::timeout, this, &Recognizer::stopTimedOut);
}

Recognizer::~Recognizer() {
    // The microphone stops first, so that no new buffer queues work after the clear below.
    if (microphone_)
        microphone_->stop();
    // Nobody waits for words any more: the audio not yet decoded is dropped.
    worker_.clear();
    // A job already running is waited for, because it posts its words to this object.
    worker_.waitForDone();
}

bool Recognizer::authorize() {
    return modelInstalled() && platform::qtMicrophone()->hasDevice();
}

bool Recognizer::modelInstalled() {
    return platform::pocketsphinxInstalled();
}

foundation::Result<void> Recognizer::start(const std::string &hint) {
    // The general language model decodes; the hint does not narrow what can be heard.
    (void)hint;
    if (!decoder_ || !microphone_ || !microphone_->hasDevice())
        return foundation::fail(foundation::ErrorKind::Closed, "speech recognition unavailable",
                                Failure::unavailable);

    // A new turn ends the previous one: its stop timer and late results no longer count.
    ++generation_;
    // The microphone callback keeps this copy, so its buffers stay tied to this turn after
    // generation_ moves on.
    const std::uint64_t generation = generation_;
    microphone_->stop();
    listening_ = false;
    stopTimer_.stop();
    // Must come before latest_ is cleared: a stop still pending is answered with the old turn's
    // words.
    resolveFinish();
    latest_.clear();

    // The job holds its own reference to the decoder. Queuing begin() before the microphone starts
    // puts it ahead of the turn's first feed().
    auto decoder = decoder_;
    worker_.start([decoder] { decoder->begin(); });

    // Samples fed since the last partial words; touched only on the worker thread.
    auto sincePartial = std::make_shared<std::size_t>(0);
    auto started = microphone_->start([this, generation,
                                       sincePartial](std::span<const float> samples) {
        if (onLevel)
            onLevel(level(samples));
        // Clamping first keeps the result within 16 bits: 0.5 becomes 16384, and both 1.0 and an
        // overdriven 2.0 become 32767.
        std::vector<std::int16_t> pcm(samples.size());
        std::transform(samples.begin(), samples.end(), pcm.begin(), [](float s) {
            return static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        });
        QPointer<Recognizer> self(this);
        auto decoder = decoder_;
        worker_.start(
            [self, decoder, decoded = decoded_, generation, sincePartial, pcm = std::move(pcm)] {
                // Counted before the feed, so the stop timer sees progress as soon as the worker
                // takes up a buffer.
                ++*decoded;
                decoder->feed(pcm);
                // Partial words cost a search of their own: at most every quarter second of audio.
                *sincePartial += pcm.size();
                if (*sincePartial < kPartialEvery)
                    return;
                *sincePartial = 0;
                auto words = decoder->partial();
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, generation, words = std::move(words)]() mutable {
                        if (self)
                            self->heard(generation, std::move(words), false);
                    },
                    Qt::QueuedConnection);
            });
    });
    // listening_ is still false here, so a stop() after a failed start answers at once with no
    // words.
    if (!started)
        return tl::unexpected(started.error());
    listening_ = true;
    return {};
}

void Recognizer::stop(std::function<void(Words)> done) {
    if (!listening_) {
        if (done)
            done(latest_);
        return;
    }
    listening_ = false;
    microphone_->stop();
    // A stop that replaces a pending one answers the older caller at once.
    resolveFinish();
    finish_ = std::move(done);

    const std::uint64_t generation = generation_;
    QPointer<Recognizer> self(this);
    auto decoder = decoder_;
    finishing_ = false;
    // The first timeout compares against this count to tell a busy worker from a stuck one.
    decodedAtTimer_ = decoded_->load();
    worker_.start([self, decoder, decoded = decoded_, generation] {
        // Every buffer heard before the stop is in: the wait for the final words starts now.
        ++*decoded;
        // Posted before finish() runs, so the wait restarts when the last buffer is in and not
        // when the final search ends.
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation] {
                if (self)
                    self->finishing(generation);
            },
            Qt::QueuedConnection);
        auto words = decoder->finish();
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, words = std::move(words)]() mutable {
                if (self)
                    self->heard(generation, std::move(words), true);
            },
            Qt::QueuedConnection);
    });
    stopTimer_.start(stopTimeout_);
}

void Recognizer::finishing(std::uint64_t generation) {
    // Without a parked callback, because it was already released or none was given, there is
    // nothing to time.
    if (generation != generation_ || !finish_)
        return;
    finishing_ = true;
    stopTimer_.start(stopTimeout_);
}

// With the default 3000 ms, a count of 40 at the stop and 47 at the first timeout buys another
// 3000 ms. If it is still 47 then, or finishing() has run, the caller gets the words in latest_.
void Recognizer::stopTimedOut() {
    // Still decoding audio from before the stop, and getting on with it: wait on.
    if (!finishing_ && decoded_->load() != decodedAtTimer_) {
        decodedAtTimer_ = decoded_->load();
        stopTimer_.start(stopTimeout_);
        return;
    }
    resolveFinish();
}

void Recognizer::heard(std::uint64_t generation, std::vector<platform::RecognizedWord> words,
                       bool final) {
    if (generation != generation_)
        return;
    // Final words that arrive after the timeout still land here; finish_ is empty by then, so
    // nobody is called twice.
    latest_ = toHeard(words);
    if (final) {
        stopTimer_.stop();
        resolveFinish();
    }
}

void Recognizer::resolveFinish() {
    if (!finish_)
        return;
    // finish_ is emptied before the call, so a callback that starts or stops a turn does not find
    // itself still pending.
    auto done = std::exchange(finish_, nullptr);
    done(latest_);
}

double Recognizer::level(std::span<const float> samples) {
    if (samples.empty())
        return 0;
    double sum = 0;
    for (float s : samples)
        sum += double(s) * double(s);
    const double meanSquare = sum / double(samples.size());
    // Catches silence, whose logarithm would be minus infinity, and also NaN, which fails every
    // comparison.
    if (!(meanSquare > 0))
        return 0;
    // An RMS of 0.1 is -20 dB and gives 0.6; 0.001 is -60 dB, gives -0.2 and is clamped to 0.
    const double value = (20.0 * std::log10(std::sqrt(meanSquare)) + 50.0) / 50.0;
    return std::clamp(value, 0.0, 1.0);
}

} // namespace kqspeaking
