/*
 * Records the default input through Qt Multimedia. start opens the source and connects a handler
 * that gathers the arriving bytes, cuts them into whole floats and hands them to the callback.
 * stop takes this apart, and start calls it first, so one object runs at most one capture.
 */
#include "Platform/Speech/Microphone.h"

#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

#include <cstring>
#include <vector>

namespace platform {
namespace {

class QtMicrophone final : public Microphone {
public:
    ~QtMicrophone() override { stop(); }

    bool hasDevice() const override { return !QMediaDevices::defaultAudioInput().isNull(); }

    foundation::Result<void> start(Samples samples) override {
        using foundation::ErrorKind;
        stop();
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return foundation::fail(ErrorKind::NotFound, "no microphone");
        // The sound server converts to the recogniser's rate and channel count.
        QAudioFormat format;
        format.setSampleRate(16000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format))
            return foundation::fail(ErrorKind::Io,
                                    "the microphone cannot deliver 16 kHz mono audio");
        source_ = std::make_unique<QAudioSource>(device, format);
        // In bytes and set before start: 1024 floats of 4 bytes are 4096 bytes, or 64 ms at 16
        // kHz.
        source_->setBufferSize(1024 * sizeof(float));
        io_ = source_->start();
        if (!io_ || source_->error() != QAudio::NoError) {
            source_.reset();
            io_ = nullptr;
            return foundation::fail(ErrorKind::Io, "the microphone could not be opened");
        }
        QObject::connect(io_, &QIODevice::readyRead, io_, [this, samples = std::move(samples)] {
            const QByteArray bytes = io_->readAll();
            pending_.append(bytes);
            // A read may end inside a sample: 4098 bytes give 1024 floats, and the last 2 bytes
            // wait in pending_ for the next read.
            const qsizetype whole = pending_.size() / qsizetype(sizeof(float));
            if (whole == 0)
                return;
            std::vector<float> out(static_cast<std::size_t>(whole));
            std::memcpy(out.data(), pending_.constData(), out.size() * sizeof(float));
            pending_.remove(0, whole * qsizetype(sizeof(float)));
            samples(out);
        });
        return {};
    }

    void stop() override {
        if (!source_)
            return;
        // Cut off first, so that stopping the source cannot call the handler again.
        if (io_)
            QObject::disconnect(io_, nullptr, nullptr, nullptr);
        source_->stop();
        source_.reset();
        io_ = nullptr;
        // Bytes left from this capture would shift every sample of the next.
        pending_.clear();
    }

private:
    std::unique_ptr<QAudioSource> source_;
    // Belongs to source_, so it is cleared with it and not deleted here.
    QIODevice *io_ = nullptr;
    QByteArray pending_;
};

} // namespace

std::unique_ptr<Microphone> qtMicrophone() {
    return std::make_unique<QtMicrophone>();
}

} // namespace platform
