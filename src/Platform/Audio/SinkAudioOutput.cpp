#include "Platform/Audio/SinkAudioOutput.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Platform/Audio/Mixer.h"
#include "Platform/Audio/PulseConnection.h"

namespace platform {
namespace {

constexpr int kBytesPerFrame = sizeof(float);
// The server's buffer: what sits between the mixer and the speaker.
constexpr int kBufferFrames = kSampleRate * 30 / 1000;
// How much the server asks for at a time.
constexpr int kRequestFrames = kSampleRate * 4 / 1000;
// How long after a failed open the next may be tried.
constexpr std::int64_t kRetryMs = 3000;

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs the completions on the context's thread, after `delayMs`. Callable from any thread.
void postPlayed(QObject *context, std::vector<AudioChannel::Played> played, bool completed,
                int delayMs) {
    if (played.empty() || !context)
        return;
    auto run = [played = std::move(played), completed] {
        for (const auto &p : played)
            p(completed);
    };
    if (delayMs <= 0) {
        QMetaObject::invokeMethod(context, std::move(run), Qt::QueuedConnection);
        return;
    }
    // The sound server's thread has no event loop for a timer: it is started on the context's.
    QMetaObject::invokeMethod(
        context,
        [context, delayMs, run = std::move(run)]() mutable {
            QTimer::singleShot(delayMs, context, std::move(run));
        },
        Qt::QueuedConnection);
}

} // namespace

struct SinkAudioOutput::Shared {
    std::mutex mutex; // guards the mixer
    Mixer mixer;
    std::atomic<bool> running{false};
    QByteArray deviceId;
    QObject mainContext; // completions run on the thread that created the output

    // Guards what follows: start, close and stop come from any thread.
    std::mutex deviceMutex;
    bool stopped = false;
    std::unique_ptr<PulseConnection> connection;
    pa_stream *stream = nullptr;
    // Touched on the connection's thread only.
    std::vector<float> chunk;
    Mixer::Events events;

    // Failed opens are tried again off the caller's thread, no sooner than this (a steady-clock
    // time in milliseconds); 0 while the last open did not fail.
    std::atomic<std::int64_t> retryAfterMs{0};
    std::atomic<bool> retrying{false};

    // Opens the stream unless it runs; false when it cannot (then retryAfterMs is set).
    bool open();
    bool openStream();
    void closeStream();
    void render(pa_stream *s, std::size_t bytes);
};

namespace {

void onStreamState(pa_stream *stream, void *userdata) {
    auto &shared = *static_cast<SinkAudioOutput::Shared *>(userdata);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        shared.running = false;
    shared.connection->signal();
}

void onWritable(pa_stream *stream, std::size_t bytes, void *userdata) {
    static_cast<SinkAudioOutput::Shared *>(userdata)->render(stream, bytes);
}

} // namespace

bool SinkAudioOutput::Shared::openStream() {
    if (connection && !connection->ready())
        connection.reset(); // the server went away
    if (!connection)
        connection = PulseConnection::open();
    if (!connection)
        return false;
    std::lock_guard lock(*connection);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kSampleRate, 1};
    stream = pa_stream_new(connection->context(), "sound", &spec, nullptr);
    if (!stream)
        return false;
    pa_stream_set_state_callback(stream, onStreamState, this);
    pa_stream_set_write_callback(stream, onWritable, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = kBufferFrames * kBytesPerFrame;
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = kRequestFrames * kBytesPerFrame;
    attr.fragsize = static_cast<std::uint32_t>(-1);
    const char *device = deviceId.isEmpty() ? nullptr : deviceId.constData();
    if (pa_stream_connect_playback(stream, device, &attr, PA_STREAM_ADJUST_LATENCY, nullptr,
                                   nullptr) < 0 ||
        !connection->waitUntilReady(stream))
        return false;
    running = true;
    return true;
}

void SinkAudioOutput::Shared::closeStream() {
    running = false;
    if (!stream)
        return;
    std::lock_guard lock(*connection);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

void SinkAudioOutput::Shared::render(pa_stream *s, std::size_t bytes) {
    const std::size_t frames = bytes / kBytesPerFrame;
    if (frames == 0)
        return;
    chunk.resize(frames);
    events.clear();
    {
        std::lock_guard lock(mutex);
        mixer.render(chunk.data(), chunk.size(), events);
    }
    for (const auto &started : events.started)
        started();
    pa_stream_write(s, chunk.data(), frames * kBytesPerFrame, nullptr, 0, PA_SEEK_RELATIVE);
    if (!events.finished.empty()) {
        const pa_buffer_attr *attr = pa_stream_get_buffer_attr(s);
        const std::size_t writable = pa_stream_writable_size(s);
        const std::size_t queued = attr && attr->tlength > writable ? attr->tlength - writable : 0;
        const int delayMs = static_cast<int>(
            std::ceil(1000.0 * static_cast<double>(queued) / kBytesPerFrame / kSampleRate));
        postPlayed(&mainContext, std::move(events.finished), true, delayMs);
    }
}

namespace {

class SinkChannel final : public AudioChannel {
public:
    SinkChannel(std::shared_ptr<SinkAudioOutput::Shared> shared) : shared_(std::move(shared)) {
        std::lock_guard lock(shared_->mutex);
        id_ = shared_->mixer.addChannel();
    }
    ~SinkChannel() override {
        std::lock_guard lock(shared_->mutex);
        shared_->mixer.removeChannel(id_);
    }
    void setVolume(float volume) override {
        std::lock_guard lock(shared_->mutex);
        shared_->mixer.setVolume(id_, volume);
    }
    float volume() const override {
        std::lock_guard lock(shared_->mutex);
        return shared_->mixer.volume(id_);
    }
    void schedule(Pcm pcm, Played played, Started started) override {
        std::lock_guard lock(shared_->mutex);
        shared_->mixer.schedule(id_, std::move(pcm), std::move(played), std::move(started));
    }
    void stop() override {
        std::vector<Played> dropped;
        {
            std::lock_guard lock(shared_->mutex);
            dropped = shared_->mixer.stop(id_);
        }
        postPlayed(&shared_->mainContext, std::move(dropped), false, 0);
    }

private:
    std::shared_ptr<SinkAudioOutput::Shared> shared_;
    int id_ = 0;
};

// The output of defaultAudioOutput(), which lives to the end of the process.
SinkAudioOutput *processOutput = nullptr;
// The application whose quit closes it.
QPointer<QCoreApplication> quitWatched;

} // namespace

SinkAudioOutput::SinkAudioOutput(QByteArray deviceId) : shared_(std::make_shared<Shared>()) {
    shared_->deviceId = std::move(deviceId);
}

SinkAudioOutput::~SinkAudioOutput() {
    stop();
}

bool SinkAudioOutput::isRunning() const {
    return shared_->running.load();
}

bool SinkAudioOutput::Shared::open() {
    std::lock_guard device(deviceMutex);
    if (running.load())
        return true;
    if (stopped)
        return false;
    closeStream(); // one that failed, or whose server went away
    if (!openStream()) {
        closeStream();
        retryAfterMs = nowMs() + kRetryMs;
        return false;
    }
    retryAfterMs = 0;
    return true;
}

bool SinkAudioOutput::start() {
    if (shared_->running.load())
        return true;
    if (const std::int64_t retryAfter = shared_->retryAfterMs.load(); retryAfter != 0) {
        // The last open failed: the next is tried on a thread of its own once a few seconds have
        // passed, and the caller (a key's sound) goes on at once. A desktop without a sound
        // server then costs a key nothing.
        if (nowMs() >= retryAfter && !shared_->retrying.exchange(true)) {
            shared_->retryAfterMs = nowMs() + kRetryMs;
            std::thread([shared = shared_, self = this] {
                if (shared->open())
                    QMetaObject::invokeMethod(&shared->mainContext,
                                              [self] { watchTheEndOfTheRun(self); });
                shared->retrying = false;
            }).detach();
        }
        return false;
    }
    if (!shared_->open())
        return false;
    watchTheEndOfTheRun(this);
    return true;
}

void SinkAudioOutput::watchTheEndOfTheRun(SinkAudioOutput *output) {
    if (output != processOutput)
        return;
    // The process-wide output lets go of the sound server when the application quits, and again
    // at exit for whatever opened it since; a later sound opens it again.
    if (auto *app = QCoreApplication::instance(); app && app != quitWatched) {
        quitWatched = app;
        QObject::connect(app, &QCoreApplication::aboutToQuit, &output->shared_->mainContext,
                         [] { processOutput->close(); });
    }
    static std::once_flag once;
    std::call_once(once, [] { std::atexit([] { processOutput->stop(); }); });
}

void SinkAudioOutput::close() {
    std::lock_guard device(shared_->deviceMutex);
    shared_->closeStream();
    shared_->connection.reset();
}

void SinkAudioOutput::stop() {
    std::lock_guard device(shared_->deviceMutex);
    shared_->stopped = true;
    shared_->closeStream();
    shared_->connection.reset();
}

std::shared_ptr<AudioChannel> SinkAudioOutput::openChannel() {
    return std::make_shared<SinkChannel>(shared_);
}

std::shared_ptr<AudioOutput> defaultAudioOutput() {
    // Kept to the end of the process: completions may still be on their way at exit.
    static auto *output = [] {
        auto sink = std::make_shared<SinkAudioOutput>();
        processOutput = sink.get();
        return new std::shared_ptr<AudioOutput>(std::move(sink));
    }();
    return *output;
}

bool outputDeviceExists(const QByteArray &id) {
    const auto connection = PulseConnection::open();
    if (!connection)
        return false;
    for (const auto &sink : connection->sinks())
        if (sink.name == id)
            return true;
    return false;
}

} // namespace platform
