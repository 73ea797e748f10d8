/*
 * Lets C callers drive a study session through an opaque handle. Creation builds a step runner
 * from the configuration snapshot and the caller's texts, and stores the first output as JSON.
 * Later calls that use the runner hold the session's mutex, so threads sharing a handle take
 * turns. Creation and sending report errors through the status argument, while the plain queries
 * fall back to an empty buffer or zero.
 */
#include "ffi_support.h"
#include "handles.h"

#include "qw/json_reader.h"
#include "qw/step_runner.h"

#include <mutex>
#include <optional>
#include <stdexcept>

struct qw_session {
    std::atomic<std::uint32_t> refs{1};
    std::string initial_output; // written once at creation; read without the lock
    // Guards runner, and stays held until the runner's answer has been turned into text.
    std::mutex lock;
    // Filled before the handle leaves qw_session_new, so the other functions dereference it
    // without checking.
    std::optional<qw::StepRunner> runner; // shares the configuration snapshot
};

using qw::ffi::guarded;
using qw::ffi::make_buf;
using qw::ffi::quiet;

namespace {

const qw_buf kEmpty{nullptr, 0};

// Runs f(runner) under the session's lock and returns its text as a buffer; empty on any failure.
template <class F> qw_buf locked_text(qw_session *s, F &&f) noexcept {
    return quiet(kEmpty, [&] {
        if (s == nullptr)
            return kEmpty;
        std::lock_guard guard(s->lock);
        return make_buf(f(*s->runner));
    });
}

} // namespace

extern "C" {

// The handle stays in a unique_ptr until the last step, so an exception while building the runner
// or its first output frees it. A null memory text is passed on as an empty view and a null device
// as an empty string.
qw_session *qw_session_new(const qw_config *c, const char *lesson_json, const char *memory_json,
                           double baseline_cpm, const char *device, uint64_t seed, double now_ms,
                           qw_status *st) {
    return guarded<qw_session *>(st, nullptr, [&]() -> qw_session * {
        if (c == nullptr)
            throw std::invalid_argument("no configuration");
        std::string_view lesson = qw::ffi::required_text(lesson_json);
        // Every record carries the device: one that does not read back would spoil the log.
        if (device != nullptr && !qw::is_utf8(device))
            throw qw::CoreError::json("device is not valid UTF-8");
        auto s = std::make_unique<qw_session>();
        s->runner.emplace(qw::StepRunner::create(
            c->snapshot, lesson, memory_json ? std::string_view(memory_json) : std::string_view(),
            baseline_cpm, device ? std::string(device) : std::string(), seed, now_ms));
        // No lock is needed here because no other thread can have the pointer yet.
        s->initial_output = qw::to_json_text(s->runner->initial_output());
        return s.release();
    });
}

qw_session *qw_session_clone(qw_session *s) {
    if (s != nullptr)
        s->refs.fetch_add(1, std::memory_order_relaxed);
    // The same pointer comes back, so clones share one runner and its progress, and each needs its
    // own qw_session_free.
    return s;
}

void qw_session_free(qw_session *s) {
    // fetch_sub returns the count before the drop: after one clone the first free sees 2 and keeps
    // the session, the second sees 1 and deletes it. The acquire-release order makes other
    // holders' earlier writes visible before the delete.
    if (s != nullptr && s->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete s;
}

qw_buf qw_session_attempts(qw_session *s) {
    return locked_text(s, [](qw::StepRunner &r) { return qw::to_json_text(r.attempts()); });
}

double qw_session_baseline_cpm(qw_session *s) {
    return quiet(0.0, [&] {
        if (s == nullptr)
            return 0.0;
        std::lock_guard guard(s->lock);
        return s->runner->baseline_cpm();
    });
}

qw_buf qw_session_bilingual_rows(qw_session *s) {
    return locked_text(s, [](qw::StepRunner &r) { return qw::to_json_text(r.bilingual_rows()); });
}

qw_buf qw_session_config_version(qw_session *s) {
    return locked_text(s, [](qw::StepRunner &r) { return r.config_version(); });
}

// A null session gives 0, the same answer as a session still running.
int qw_session_finished(qw_session *s) {
    return quiet(0, [&] {
        if (s == nullptr)
            return 0;
        std::lock_guard guard(s->lock);
        return s->runner->finished() ? 1 : 0;
    });
}

qw_buf qw_session_initial_output(qw_session *s) {
    return quiet(kEmpty, [&] { return s == nullptr ? kEmpty : make_buf(s->initial_output); });
}

qw_buf qw_session_memory_json(qw_session *s) {
    return locked_text(s, [](qw::StepRunner &r) { return r.memory_json(); });
}

qw_buf qw_session_pending_attempts(qw_session *s, double now_ms) {
    return locked_text(
        s, [&](qw::StepRunner &r) { return qw::to_json_text(r.pending_attempts(now_ms)); });
}

qw_buf qw_session_send(qw_session *s, const char *event_json, double now_ms, qw_status *st) {
    return guarded(st, kEmpty, [&] {
        if (s == nullptr)
            throw std::invalid_argument("no session");
        // Read before taking the lock: an unreadable event leaves the session as it was.
        auto event = qw::read_json<qw::InputEvent>(qw::ffi::required_text(event_json));
        std::lock_guard guard(s->lock);
        return make_buf(qw::to_json_text(s->runner->send(event, now_ms)));
    });
}

qw_buf qw_session_snapshot(qw_session *s) {
    return locked_text(s, [](qw::StepRunner &r) { return qw::to_json_text(r.snapshot()); });
}

} // extern "C"
