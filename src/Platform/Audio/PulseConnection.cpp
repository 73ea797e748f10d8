/*
 * Opens a connection to the sound server, asks it for devices and defaults, and tears it down
 * again. libpulse answers on the loop's own thread, so requests share one pattern: start with the
 * loop's lock held, sleep in wait(), and check the state again once a callback has called
 * signal(). Replies gather in a struct on the caller's stack, which the callback reaches through
 * its userdata pointer.
 */
#include "Platform/Audio/PulseConnection.h"

#include <QCoreApplication>

#include <mutex>

namespace platform {
namespace {

void signalLoop(void *self) {
    static_cast<PulseConnection *>(self)->signal();
}

struct DeviceList {
    PulseConnection *connection;
    std::vector<PulseConnection::Device> devices;
};

void onSink(pa_context *, const pa_sink_info *info, int eol, void *userdata) {
    auto *list = static_cast<DeviceList *>(userdata);
    // A nonzero eol closes the list, positive at its end and negative on an error. No entry comes
    // with it, so it is tested before info is read.
    if (eol != 0) {
        list->connection->signal();
        return;
    }
    list->devices.push_back({QByteArray(info->name), false});
}

void onSource(pa_context *, const pa_source_info *info, int eol, void *userdata) {
    auto *list = static_cast<DeviceList *>(userdata);
    if (eol != 0) {
        list->connection->signal();
        return;
    }
    // A source that monitors no sink has PA_INVALID_INDEX here.
    list->devices.push_back({QByteArray(info->name), info->monitor_of_sink != PA_INVALID_INDEX});
}

struct DefaultsReply {
    PulseConnection *connection;
    PulseConnection::Defaults defaults;
};

void onServer(pa_context *, const pa_server_info *info, void *userdata) {
    auto *reply = static_cast<DefaultsReply *>(userdata);
    if (info) {
        // The strings belong to libpulse and last only as long as the callback, so they are
        // copied.
        reply->defaults.sink = info->default_sink_name;
        reply->defaults.source = info->default_source_name;
    }
    reply->connection->signal();
}

QByteArray clientName() {
    const QString name =
        QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    return name.isEmpty() ? QByteArrayLiteral("Quenwick Grove") : name.toUtf8();
}

} // namespace

std::unique_ptr<PulseConnection> PulseConnection::open() {
    if (!pulseApi())
        return nullptr;
    std::unique_ptr<PulseConnection> c(new PulseConnection);
    c->loop_ = pa_threaded_mainloop_new();
    if (!c->loop_)
        return nullptr;
    pa_threaded_mainloop_set_name(c->loop_, "pulse");
    if (pa_threaded_mainloop_start(c->loop_) < 0) {
        pa_threaded_mainloop_free(c->loop_);
        // Cleared because the destructor runs on this return and would otherwise stop and free the
        // loop again.
        c->loop_ = nullptr;
        return nullptr;
    }
    // Declared after c, so an early return unlocks before the destructor stops the loop; stopping
    // it with the lock held would deadlock.
    std::unique_lock lock(*c);
    c->context_ = pa_context_new(pa_threaded_mainloop_get_api(c->loop_), clientName().constData());
    if (!c->context_)
        return nullptr;
    pa_context_set_state_callback(
        c->context_, [](pa_context *, void *self) { signalLoop(self); }, c.get());
    if (pa_context_connect(c->context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        return nullptr;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(c->context_);
        if (state == PA_CONTEXT_READY)
            return c;
        if (!PA_CONTEXT_IS_GOOD(state))
            return nullptr;
        // Gives up the lock while asleep, which lets the loop's thread move the state on. A wakeup
        // may have another cause, hence the loop.
        c->wait();
    }
}

PulseConnection::~PulseConnection() {
    if (!loop_)
        return;
    if (context_) {
        std::lock_guard lock(*this);
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    // Joins the loop's thread; nothing of the connection runs afterwards.
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

bool PulseConnection::ready() {
    std::lock_guard lock(*this);
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool PulseConnection::finish(pa_operation *op) {
    if (!op)
        return false;
    // A cancelled operation ends this too, and the state callback set in open() wakes it when the
    // connection fails.
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
        wait();
    pa_operation_unref(op);
    return true;
}

std::vector<PulseConnection::Device> PulseConnection::sinks() {
    DeviceList list{this, {}};
    std::lock_guard lock(*this);
    // The callback writes into the local list, which is sound because finish() returns only when
    // the operation no longer runs. If it could not start, the list stays empty.
    finish(pa_context_get_sink_info_list(context_, onSink, &list));
    return list.devices;
}

std::vector<PulseConnection::Device> PulseConnection::sources() {
    DeviceList list{this, {}};
    std::lock_guard lock(*this);
    finish(pa_context_get_source_info_list(context_, onSource, &list));
    return list.devices;
}

PulseConnection::Defaults PulseConnection::defaults() {
    DefaultsReply reply{this, {}};
    std::lock_guard lock(*this);
    finish(pa_context_get_server_info(context_, onServer, &reply));
    return reply.defaults;
}

bool PulseConnection::waitUntilReady(pa_stream *stream) {
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state))
            return false;
        wait();
    }
}

} // namespace platform
