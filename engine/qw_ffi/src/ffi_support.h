#pragma once

// What every exported function shares: buffers, status reporting and the catch-all guard that
// keeps C++ exceptions inside the library.

#include "qw_ffi.h"

#include "qw/core_error.h"
#include "qw/pack.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace qw::ffi {

// Status codes of the C interface.
enum Code : std::int32_t { Ok = 0, JsonCode = 1, ConfigCode = 2, CryptoCode = 3, Internal = 4 };

// A malloc'd copy; empty input gives the empty buffer {NULL, 0}. Throws std::bad_alloc.
qw_buf make_buf(const void *data, std::size_t len);
inline qw_buf make_buf(std::string_view s) {
    return make_buf(s.data(), s.size());
}

// Sets the status; a failure to copy the message leaves it empty but keeps the code.
void report(qw_status *st, std::int32_t code, std::string_view message) noexcept;

// A required text: NULL is a JSON error.
std::string_view required_text(const char *text);

// Runs body() and returns its result; any exception becomes a status code and `fallback`.
template <class R, class F> R guarded(qw_status *st, R fallback, F &&body) noexcept {
    try {
        R r = body();
        report(st, Ok, {});
        return r;
    } catch (const CoreError &e) {
        std::int32_t code = e.kind() == CoreError::Kind::Json     ? JsonCode
                            : e.kind() == CoreError::Kind::Config ? ConfigCode
                                                                  : CryptoCode;
        report(st, code, e.text());
    } catch (const CryptoError &e) {
        report(st, CryptoCode, std::string("crypto: ") + e.message());
    } catch (const std::bad_alloc &) {
        report(st, Internal, "internal: out of memory");
    } catch (const std::exception &e) {
        report(st, Internal, std::string("internal: ") + e.what());
    } catch (...) {
        report(st, Internal, "internal: unknown failure");
    }
    return fallback;
}

// For functions without a status: any exception gives `fallback`.
template <class R, class F> R quiet(R fallback, F &&body) noexcept {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

} // namespace qw::ffi
