#pragma once

// Owning wrappers for the C interface's results, so a test leaks nothing even when it fails.

#include "qw_ffi.h"

#include <cstdint>
#include <string>
#include <vector>

struct Status {
    qw_status st{};
    ~Status() { qw_buf_free(st.message); }
    qw_status *operator&() { return &st; }
    int code() const { return st.code; }
    std::string message() const {
        return std::string(reinterpret_cast<const char *>(st.message.data), st.message.len);
    }
};

// Takes ownership of a returned buffer and gives its text.
inline std::string take(qw_buf b) {
    std::string s(reinterpret_cast<const char *>(b.data), b.len);
    qw_buf_free(b);
    return s;
}

inline std::vector<std::uint8_t> take_bytes(qw_buf b) {
    std::vector<std::uint8_t> v(b.data, b.data + b.len);
    qw_buf_free(b);
    return v;
}
