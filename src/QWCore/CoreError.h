#pragma once
// The engine's only error: a case and a detail text. Equal when case and detail are equal.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace qwcore {

struct CoreError {
    enum class Kind { Json, Config, Crypto };
    Kind kind = Kind::Json;
    std::string detail;

    bool operator==(const CoreError &) const = default;
    // Debug rendering: "CoreError.Json(detail: \"...\")".
    std::string errorDescription() const;
    // The engine's status code 1..3 with its message ("json: ..."); none for other codes.
    static std::optional<CoreError> fromStatus(int code, const std::string &message);
    // The engine's message form of this error: "json: ", "config: " or "crypto: " and the detail.
    std::string message() const;
};

} // namespace qwcore

template <> struct std::hash<qwcore::CoreError> {
    std::size_t operator()(const qwcore::CoreError &e) const noexcept {
        const std::size_t h = std::hash<std::string>{}(e.detail);
        return h ^ (static_cast<std::size_t>(e.kind) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};
