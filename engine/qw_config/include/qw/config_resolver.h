// Which configuration a study session runs under: the built-in copy, then an acceptable remote
// copy (older schema versions migrated first), then the learner's overrides. The result is
// frozen in a SessionConfigSnapshot shared by every session made from it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/config_error.h"
#include "qw/study_config.h"
#include "qw/user_overrides.h"

namespace qw {

// The built-in configuration text, compiled into the library.
std::string_view builtin_config_text();

enum class ConfigSource : std::uint8_t { Bundled, Remote };

class SessionConfigSnapshot {
public:
    SessionConfigSnapshot(StudyConfigV2 config, PrefMap prefs, ConfigSource source);

    // The built-in configuration with empty overrides, made once and shared.
    static std::shared_ptr<const SessionConfigSnapshot> bundled();

    const StudyConfigV2 &config() const { return config_; }
    const PrefMap &prefs() const { return prefs_; }
    const std::string &version() const { return config_.configVersion; }
    std::uint64_t fingerprint() const { return fingerprint_; }
    ConfigSource source() const { return source_; }
    // The resolved switch; true when the prefs have no entry for it.
    bool pref(Pref p) const;

private:
    StudyConfigV2 config_;
    PrefMap prefs_;
    std::uint64_t fingerprint_;
    ConfigSource source_;
};

// 64-bit FNV-1a of "[" + the canonical configuration + "," + the prefs object + "]".
std::uint64_t config_fingerprint(const StudyConfigV2 &config, const PrefMap &prefs);

struct Resolution {
    std::shared_ptr<const SessionConfigSnapshot> snapshot;
    std::vector<std::string> warnings;
};

class ConfigResolver {
public:
    // Parses and validates a built-in text; throws ConfigError.
    static ConfigResolver from_bundle_json(std::string_view text);
    // The resolver of the compiled-in text. A defect there is a defect of the program: it
    // stops with a message.
    static const ConfigResolver &bundled();

    const StudyConfigV2 &config() const { return config_; }
    const Json &value() const { return value_; }

    // Parse, migrate, merge over the built-in value, read and validate; throws ConfigError.
    // A key given twice in any object of the text is a schema error.
    StudyConfigV2 accept_remote(std::string_view text) const;

    // Never fails: a rejected remote copy becomes a warning and the built-in copy is used.
    Resolution resolve(std::optional<std::string_view> remote,
                       const UserOverrides &overrides) const;

private:
    ConfigResolver(StudyConfigV2 config, Json value)
        : config_(std::move(config)), value_(std::move(value)) {}

    StudyConfigV2 config_;
    Json value_;
};

// Objects merge key by key; anything else (arrays, null included) is replaced by the overlay.
Json merge(Json base, const Json &overlay);

// Brings a remote document to schema version 2 and keeps only the configuration's keys;
// throws ConfigError schema when it is not an object, or its "schemaVersion" is too new or not
// a non-negative integral number (2.0 is 2; absent is version 1).
Json migrate(const Json &value, const Json &builtin);

// Reads the overrides text (blank means none; unreadable throws CoreError json) and resolves
// on the built-in resolver.
Resolution resolve_config(std::optional<std::string_view> remote_json,
                          std::string_view overrides_json);

// The configVersion of an acceptable remote copy; throws CoreError config whose detail is the
// rejection's text otherwise.
std::string validate_remote_config(std::string_view json);

} // namespace qw
