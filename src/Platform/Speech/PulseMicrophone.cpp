#include "Platform/Speech/Microphone.h"

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Audio/PulseConnection.h"

namespace platform {
namespace {

constexpr int kRate = 16000;

// The default source when it is a microphone, else the first source that is one; the server's
// monitor sources only echo what is played.
std::optional<QByteArray> microphoneSource(PulseConnection &connection) {
    const std::vector<PulseConnection::Device> sources = connection.sources();
    const QByteArray preferred = connection.defaults().source;
    const PulseConnection::Device *first = nullptr;
    for (const auto &source : sources) {
        if (source.monitor)
            continue;
        if (source.name == preferred)
            return source.name;
        if (!first)
            first = &source;
    }
    if (first)
        return first->name;
    return std::nullopt;
}

class PulseMicrophone final : public Microphone {
public:
    ~PulseMicrophone() override { stop(); }

    bool hasDevice() const override {
        const auto connection = PulseConnection::open();
        return connection && microphoneSource(*connection).has_value();
    }

    foundation::Result<void> start(Samples samples) override {
        using foundation::ErrorKind;
        stop();
        auto connection = PulseConnection::open();
        const auto source = connection ? microphoneSource(*connection) : std::nullopt;
        if (!source)
            return foundation::fail(ErrorKind::NotFound, "no microphone");
        connection_ = std::move(connection);
        receiver_ = std::make_unique<QObject>();
        samples_ = std::move(samples);
        if (!openStream(*source)) {
            stop();
            return foundation::fail(ErrorKind::Io, "the microphone could not be opened");
        }
        return {};
    }

    void stop() override {
        if (connection_) {
            closeStream();
            // Joins the connection's thread: nothing is read afterwards.
            connection_.reset();
        }
        // Drops the samples read but not yet delivered.
        receiver_.reset();
        samples_ = nullptr;
    }

private:
    bool openStream(const QByteArray &source) {
        std::lock_guard lock(*connection_);
        // The sound server converts to the recogniser's rate and channel count.
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRate, 1};
        stream_ = pa_stream_new(connection_->context(), "microphone", &spec, nullptr);
        if (!stream_)
            return false;
        pa_stream_set_state_callback(stream_, onState, this);
        pa_stream_set_read_callback(stream_, onReadable, this);
        pa_buffer_attr attr;
        attr.maxlength = attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = 1024 * sizeof(float);
        return pa_stream_connect_record(stream_, source.constData(), &attr,
                                        PA_STREAM_ADJUST_LATENCY) >= 0 &&
               connection_->waitUntilReady(stream_);
    }

    void closeStream() {
        if (!stream_)
            return;
        std::lock_guard lock(*connection_);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }

    static void onState(pa_stream *, void *self) {
        static_cast<PulseMicrophone *>(self)->connection_->signal();
    }

    // On the connection's thread: hands what was recorded to the thread that started.
    static void onReadable(pa_stream *stream, std::size_t, void *self) {
        auto *mic = static_cast<PulseMicrophone *>(self);
        std::vector<float> samples;
        const void *data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0) {
            if (bytes == 0)
                break;
            // A hole (no data) is skipped; the recogniser hears what was recorded.
            if (data) {
                const auto *first = static_cast<const float *>(data);
                samples.insert(samples.end(), first, first + bytes / sizeof(float));
            }
            pa_stream_drop(stream);
        }
        if (samples.empty())
            return;
        QMetaObject::invokeMethod(
            mic->receiver_.get(),
            [mic, samples = std::move(samples)] {
                if (mic->samples_)
                    mic->samples_(samples);
            },
            Qt::QueuedConnection);
    }

    std::unique_ptr<PulseConnection> connection_;
    pa_stream *stream_ = nullptr;
    // Lives on the thread that started; deleting it drops what is still posted to it.
    std::unique_ptr<QObject> receiver_;
    Samples samples_;
};

} // namespace

std::unique_ptr<Microphone> qtMicrophone() {
    return std::make_unique<PulseMicrophone>();
}

} // namespace platform
