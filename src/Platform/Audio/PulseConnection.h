// One connection to the desktop's PulseAudio server on a threaded main loop of its own, for the
// sound output and the microphone. Every call into libpulse from outside the loop's thread holds
// the loop's lock, teardown included: the context is disconnected under the lock and the loop is
// stopped before it is freed, so a message still arriving from the server (a stream's close
// being answered, a shared-memory block handed back) never races with the teardown.
#pragma once

#include <QByteArray>

#include <pulse/pulseaudio.h>

#include "Platform/Audio/PulseLibrary.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class PulseConnection {
public:
    // Connects and waits until the server answers; nullptr when none does or libpulse is not
    // there.
    static std::unique_ptr<PulseConnection> open();
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    pa_context *context() const { return context_; }
    pa_threaded_mainloop *loop() const { return loop_; }

    // The loop's lock (BasicLockable). Loop callbacks already hold it.
    void lock() { pa_threaded_mainloop_lock(loop_); }
    void unlock() { pa_threaded_mainloop_unlock(loop_); }
    // With the lock held: sleeps until a callback calls signal().
    void wait() { pa_threaded_mainloop_wait(loop_); }
    void signal() { pa_threaded_mainloop_signal(loop_, 0); }

    // False once the server has gone away; a new connection is needed then.
    bool ready();

    struct Device {
        QByteArray name;
        bool monitor = false; // a sink's monitor source, not a microphone
    };
    // The server's sinks or sources, and its default sink and source names.
    std::vector<Device> sinks();
    std::vector<Device> sources();
    struct Defaults {
        QByteArray sink;
        QByteArray source;
    };
    Defaults defaults();

    // With the lock held: waits until the stream leaves its creating state; true when ready.
    bool waitUntilReady(pa_stream *stream);

private:
    PulseConnection() = default;
    // Runs `op` to its end (the lock held); false when it could not be started.
    bool finish(pa_operation *op);

    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
};

} // namespace platform
