#pragma once

// The two reference-counted handles behind the C interface's opaque types.

#include "qw_ffi.h"

#include "qw/config_resolver.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct qw_config {
    std::atomic<std::uint32_t> refs{1};
    std::shared_ptr<const qw::SessionConfigSnapshot> snapshot;
    std::vector<std::string> warnings;
};

namespace qw::ffi {

// Takes one more reference; null stays null.
qw_config *retain(const qw_config *c) noexcept;
// Drops one reference and deletes the handle with the last one.
void release(qw_config *c) noexcept;

} // namespace qw::ffi
