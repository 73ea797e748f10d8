/*
 * Gives C callers a reference-counted handle on a resolved configuration and reads its parts out
 * as buffers. A handle comes from the bundled or the resolved constructor, is shared by cloning,
 * and goes away with its last reference. The readers return an empty buffer both for a NULL handle
 * and for a failure, as they have no status to set.
 */
#include "ffi_support.h"
#include "handles.h"

#include "qw/json_writer.h"
#include "qw/study_config.h"
#include "qw/user_overrides.h"

namespace qw::ffi {

// The cast is needed because the count changes even through a const handle. Relaxed order is
// enough: the caller already holds a reference, so the object cannot vanish meanwhile.
qw_config *retain(const qw_config *c) noexcept {
    if (c == nullptr)
        return nullptr;
    auto *m = const_cast<qw_config *>(c);
    m->refs.fetch_add(1, std::memory_order_relaxed);
    return m;
}

// fetch_sub returns the count before the decrement, so 1 means the last reference. The
// acquire-release order makes other threads' earlier use of the handle finish before the delete.
void release(qw_config *c) noexcept {
    if (c != nullptr && c->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete c;
}

} // namespace qw::ffi

using qw::ffi::make_buf;
using qw::ffi::quiet;

extern "C" {

qw_config *qw_config_bundled(void) {
    return quiet<qw_config *>(nullptr, [] {
        auto *c = new qw_config;
        c->snapshot = qw::SessionConfigSnapshot::bundled();
        return c;
    });
}

qw_config *qw_config_resolve(const char *remote_json, const char *overrides_json, qw_status *st) {
    return qw::ffi::guarded<qw_config *>(st, nullptr, [&] {
        // Read inside the guard, so that a NULL text becomes a status and not an escaping
        // exception.
        std::string_view overrides = qw::ffi::required_text(overrides_json);
        std::optional<std::string_view> remote;
        if (remote_json != nullptr)
            remote = remote_json;
        qw::Resolution r = qw::resolve_config(remote, overrides);
        auto c = std::make_unique<qw_config>();
        c->snapshot = std::move(r.snapshot);
        c->warnings = std::move(r.warnings);
        return c.release();
    });
}

qw_config *qw_config_clone(const qw_config *c) {
    return qw::ffi::retain(c);
}

void qw_config_free(qw_config *c) {
    qw::ffi::release(c);
}

qw_buf qw_config_config_json(const qw_config *c) {
    return quiet(qw_buf{nullptr, 0}, [&] {
        if (c == nullptr)
            return qw_buf{nullptr, 0};
        return make_buf(qw::write_study_config(c->snapshot->config()));
    });
}

uint64_t qw_config_fingerprint(const qw_config *c) {
    return c == nullptr ? 0 : c->snapshot->fingerprint();
}

qw_buf qw_config_prefs_json(const qw_config *c) {
    return quiet(qw_buf{nullptr, 0}, [&] {
        if (c == nullptr)
            return qw_buf{nullptr, 0};
        return make_buf(qw::write_prefs(c->snapshot->prefs()));
    });
}

qw_buf qw_config_version(const qw_config *c) {
    return quiet(qw_buf{nullptr, 0}, [&] {
        if (c == nullptr)
            return qw_buf{nullptr, 0};
        return make_buf(c->snapshot->version());
    });
}

qw_buf qw_config_warnings(const qw_config *c) {
    return quiet(qw_buf{nullptr, 0}, [&] {
        if (c == nullptr)
            return qw_buf{nullptr, 0};
        return make_buf(qw::to_json_text(c->warnings));
    });
}

} // extern "C"
