#include "Platform/Audio/SinkAudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <mutex>

#include "Platform/Audio/Mixer.h"

namespace platform {
namespace {

constexpr int kBytesPerFrame = sizeof(float);
// The sink's buffer: what sits between the mixer and the speaker.
constexpr int kBufferFrames = kSampleRate * 30 / 1000;
constexpr int kPumpMs = 4;

void postPlayed(QObject *context, std::vector<AudioChannel::Played> played, bool completed,
                int delayMs) {
    if (played.empty() || !context)
        return;
    auto run = [played = std::move(played), completed] {
        for (const auto &p : played)
            p(completed);
    };
    if (delayMs <= 0)
        QMetaObject::invokeMethod(context, std::move(run), Qt::QueuedConnection);
    else
        QTimer::singleShot(delayMs, context, std::move(run));
}

// Lives on the output's own thread; owns the sink.
class Pump : public QObject {
public:
    explicit Pump(SinkAudioOutput::Shared &shared) : shared_(shared) {}
    bool open(const QAudioDevice &device);
    void close();
    void pump();

private:
    SinkAudioOutput::Shared &shared_;
    QAudioSink *sink_ = nullptr;
    QIODevice *io_ = nullptr;
    QTimer *timer_ = nullptr;
    std::vector<float> chunk_;
    Mixer::Events events_;
};

} // namespace

struct SinkAudioOutput::Shared {
    std::mutex mutex;
    Mixer mixer;
    std::atomic<bool> running{false};
    QByteArray deviceId;
    QObject mainContext; // completions run on the thread that created the output
    QThread thread;
    Pump *pump = nullptr;

    void wake() {
        if (running.load() && pump)
            QMetaObject::invokeMethod(
                pump, [p = pump] { p->pump(); }, Qt::QueuedConnection);
    }
};

namespace {

bool Pump::open(const QAudioDevice &device) {
    close();
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    sink_ = new QAudioSink(device, format, this);
    sink_->setBufferSize(kBufferFrames * kBytesPerFrame);
    io_ = sink_->start();
    if (!io_ || sink_->error() != QAudio::NoError) {
        close();
        return false;
    }
    QObject::connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && sink_ && sink_->error() != QAudio::NoError)
            shared_.running = false;
    });
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, this, [this] { pump(); });
    timer_->start(kPumpMs);
    shared_.running = true;
    pump();
    return true;
}

void Pump::close() {
    shared_.running = false;
    delete timer_;
    timer_ = nullptr;
    if (sink_)
        sink_->stop();
    delete sink_;
    sink_ = nullptr;
    io_ = nullptr;
}

void Pump::pump() {
    if (!io_ || !sink_)
        return;
    const qsizetype frames = sink_->bytesFree() / kBytesPerFrame;
    if (frames <= 0)
        return;
    chunk_.resize(static_cast<std::size_t>(frames));
    events_.clear();
    {
        std::lock_guard lock(shared_.mutex);
        shared_.mixer.render(chunk_.data(), chunk_.size(), events_);
    }
    for (const auto &started : events_.started)
        started();
    io_->write(reinterpret_cast<const char *>(chunk_.data()), frames * kBytesPerFrame);
    if (!events_.finished.empty()) {
        const qsizetype queued = sink_->bufferSize() - sink_->bytesFree();
        const int delayMs = static_cast<int>(
            std::ceil(1000.0 * static_cast<double>(queued) / kBytesPerFrame / kSampleRate));
        postPlayed(&shared_.mainContext, std::move(events_.finished), true, delayMs);
    }
}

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
        {
            std::lock_guard lock(shared_->mutex);
            shared_->mixer.schedule(id_, std::move(pcm), std::move(played), std::move(started));
        }
        shared_->wake();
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

QAudioDevice findDevice(const QByteArray &id) {
    if (id.isEmpty())
        return QMediaDevices::defaultAudioOutput();
    for (const QAudioDevice &device : QMediaDevices::audioOutputs())
        if (device.id() == id)
            return device;
    return {};
}

} // namespace

namespace {
// The output of defaultAudioOutput(), which lives to the end of the process.
SinkAudioOutput *processOutput = nullptr;
// The application whose quit closes it.
QPointer<QCoreApplication> quitWatched;
} // namespace

SinkAudioOutput::SinkAudioOutput(QByteArray deviceId) : shared_(std::make_shared<Shared>()) {
    shared_->deviceId = std::move(deviceId);
    shared_->pump = new Pump(*shared_);
    shared_->pump->moveToThread(&shared_->thread);
    QObject::connect(&shared_->thread, &QThread::finished, shared_->pump, &QObject::deleteLater);
    shared_->thread.setObjectName(QStringLiteral("audio output"));
    shared_->thread.start(QThread::TimeCriticalPriority);
}

SinkAudioOutput::~SinkAudioOutput() {
    stop();
    shared_->pump = nullptr;
}

bool SinkAudioOutput::isRunning() const {
    return shared_->running.load();
}

bool SinkAudioOutput::start() {
    if (shared_->running.load())
        return true;
    const QAudioDevice device = findDevice(shared_->deviceId);
    if (device.isNull())
        return false;
    bool opened = false;
    Pump *pump = shared_->pump;
    QMetaObject::invokeMethod(
        pump, [pump, device, &opened] { opened = pump->open(device); },
        Qt::BlockingQueuedConnection);
    if (opened && this == processOutput) {
        // Qt 6.4 tears its PulseAudio connection down at exit without holding its main loop's
        // lock, so a stream whose close is still being answered by the server then races with
        // it. The process-wide sink is therefore closed as soon as the application is about to
        // quit, long before exit; a later sound opens it again.
        if (auto *app = QCoreApplication::instance(); app && app != quitWatched) {
            quitWatched = app;
            QObject::connect(app, &QCoreApplication::aboutToQuit, &shared_->mainContext,
                             [] { processOutput->close(); });
        }
        // Whatever opened it since is closed at exit, before Qt's sound system (created before
        // this is registered) is destroyed.
        static std::once_flag once;
        std::call_once(once, [] { std::atexit([] { processOutput->stop(); }); });
    }
    return opened;
}

void SinkAudioOutput::close() {
    Pump *pump = shared_->pump;
    if (!pump || !shared_->thread.isRunning())
        return;
    QMetaObject::invokeMethod(
        pump, [pump] { pump->close(); }, Qt::BlockingQueuedConnection);
}

void SinkAudioOutput::stop() {
    if (!shared_->pump || !shared_->thread.isRunning())
        return;
    close();
    shared_->thread.quit();
    shared_->thread.wait();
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

} // namespace platform
