// The part of libpulse the program calls, as a table of its functions (each name with "_fn").
// libpulse is opened on first use rather than linked, so the program starts without it and without
// the codecs and libraries it pulls in. Code that calls libpulse includes PulseLibrary.h, which
// sends each call through this table.
#pragma once

#include <pulse/pulseaudio.h>

namespace platform {

#define QW_PULSE_FUNCTIONS(X)                                                                      \
    X(pa_context_connect)                                                                          \
    X(pa_context_disconnect)                                                                       \
    X(pa_context_get_server_info)                                                                  \
    X(pa_context_get_sink_info_list)                                                               \
    X(pa_context_get_source_info_list)                                                             \
    X(pa_context_get_state)                                                                        \
    X(pa_context_new)                                                                              \
    X(pa_context_set_state_callback)                                                               \
    X(pa_context_unref)                                                                            \
    X(pa_operation_get_state)                                                                      \
    X(pa_operation_unref)                                                                          \
    X(pa_stream_connect_playback)                                                                  \
    X(pa_stream_connect_record)                                                                    \
    X(pa_stream_disconnect)                                                                        \
    X(pa_stream_drop)                                                                              \
    X(pa_stream_get_buffer_attr)                                                                   \
    X(pa_stream_get_state)                                                                         \
    X(pa_stream_new)                                                                               \
    X(pa_stream_peek)                                                                              \
    X(pa_stream_readable_size)                                                                     \
    X(pa_stream_set_read_callback)                                                                 \
    X(pa_stream_set_state_callback)                                                                \
    X(pa_stream_set_write_callback)                                                                \
    X(pa_stream_unref)                                                                             \
    X(pa_stream_writable_size)                                                                     \
    X(pa_stream_write)                                                                             \
    X(pa_threaded_mainloop_free)                                                                   \
    X(pa_threaded_mainloop_get_api)                                                                \
    X(pa_threaded_mainloop_lock)                                                                   \
    X(pa_threaded_mainloop_new)                                                                    \
    X(pa_threaded_mainloop_set_name)                                                               \
    X(pa_threaded_mainloop_signal)                                                                 \
    X(pa_threaded_mainloop_start)                                                                  \
    X(pa_threaded_mainloop_stop)                                                                   \
    X(pa_threaded_mainloop_unlock)                                                                 \
    X(pa_threaded_mainloop_wait)

struct PulseApi {
#define QW_PULSE_MEMBER(name) decltype(&::name) name##_fn = nullptr;
    QW_PULSE_FUNCTIONS(QW_PULSE_MEMBER)
#undef QW_PULSE_MEMBER
};

// The table, opening libpulse on the first call (thread-safe); null when libpulse or one of
// its functions cannot be found. Nothing may call libpulse without it.
const PulseApi *pulseApi();
// Whether this process has opened libpulse.
bool pulseLibraryOpen();

} // namespace platform
