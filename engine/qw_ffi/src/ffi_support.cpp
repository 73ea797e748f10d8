/*
 * Holds the buffer and status helpers behind the exported functions, together with the version
 * calls.
 */
#include "ffi_support.h"

#include <cstdlib>

namespace qw::ffi {

qw_buf make_buf(const void *data, std::size_t len) {
    if (len == 0)
        return {nullptr, 0};
    // Allocated with malloc because qw_buf_free() releases it with free().
    auto *p = static_cast<std::uint8_t *>(std::malloc(len));
    if (p == nullptr)
        throw std::bad_alloc();
    std::memcpy(p, data, len);
    return {p, len};
}

void report(qw_status *st, std::int32_t code, std::string_view message) noexcept {
    if (st == nullptr)
        return;
    st->code = code;
    // Emptied before the copy, so a failed allocation leaves no stale pointer. An earlier message
    // is overwritten, not freed; that is up to the caller.
    st->message = {nullptr, 0};
    try {
        st->message = make_buf(message);
    } catch (...) {
    }
}

std::string_view required_text(const char *text) {
    if (text == nullptr)
        throw CoreError::json("missing text");
    return text;
}

} // namespace qw::ffi

extern "C" {

void qw_buf_free(qw_buf buf) {
    std::free(buf.data);
}

uint32_t qw_abi_version(void) {
    return 1;
}

qw_buf qw_core_version(void) {
    return qw::ffi::quiet(qw_buf{nullptr, 0}, [] { return qw::ffi::make_buf("0.3.0"); });
}

} // extern "C"
