/*
 * Builds the study configuration a session runs on from three layers: the JSON compiled into the
 * program, an optional remote copy and the user's overrides. The bundle is parsed and validated
 * once and kept both as a typed config and as raw JSON, because a remote copy is migrated and
 * merged against the raw form. A remote copy that fails is dropped with a warning and the bundle
 * takes its place. Overrides come last, and the result is frozen in a fingerprinted snapshot.
 */
#include "qw/config_resolver.h"

#include <cstdio>
#include <cstdlib>

#include "qw/config_validation.h"
#include "qw/core_error.h"

extern "C" const unsigned char qw_builtin_study_config[];
extern "C" const unsigned long qw_builtin_study_config_size;

namespace qw {

namespace {

Json parse_value(std::string_view text) {
    try {
        return JsonDocument::parse(text).value();
    } catch (const CoreError &e) {
        throw ConfigError::json(e.detail());
    }
}

// A remote copy is migrated and merged as a plain value, which keeps only the last of repeated
// keys; such a copy is refused here, as every record reader refuses one.
Json parse_remote_value(std::string_view text) {
    std::optional<JsonDocument> doc;
    try {
        doc.emplace(JsonDocument::parse(text));
    } catch (const CoreError &e) {
        throw ConfigError::json(e.detail());
    }
    // A separate try block keeps the two failures apart: text that does not parse is a json error,
    // while text that parses but repeats a key is a schema error.
    try {
        doc->reject_repeated_keys();
    } catch (const CoreError &e) {
        throw ConfigError::schema(e.detail());
    }
    return doc->value();
}

// Takes the running hash and returns the new one, so hashing pieces in turn equals hashing their
// concatenation.
std::uint64_t fnv1a(std::uint64_t hash, std::string_view bytes) {
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

} // namespace

std::string_view builtin_config_text() {
    return {reinterpret_cast<const char *>(qw_builtin_study_config), qw_builtin_study_config_size};
}

std::uint64_t config_fingerprint(const StudyConfigV2 &config, const PrefMap &prefs) {
    JsonWriter w;
    w.reserve(8192);
    write_study_config(w, config);
    // The hash covers the text "[config,prefs]" without building that string. Changing the
    // writers' output or this framing changes every fingerprint.
    std::uint64_t h = fnv1a(0xcbf29ce484222325ULL, "[");
    h = fnv1a(h, w.text());
    h = fnv1a(h, ",");
    h = fnv1a(h, write_prefs(prefs));
    return fnv1a(h, "]");
}

// The fingerprint reads the members, not the parameters, which are already moved from. Members
// initialize in declaration order, so config_ and prefs_ must stay declared before fingerprint_.
SessionConfigSnapshot::SessionConfigSnapshot(StudyConfigV2 config, PrefMap prefs,
                                             ConfigSource source)
    : config_(std::move(config)), prefs_(std::move(prefs)),
      fingerprint_(config_fingerprint(config_, prefs_)), source_(source) {}

std::shared_ptr<const SessionConfigSnapshot> SessionConfigSnapshot::bundled() {
    static const std::shared_ptr<const SessionConfigSnapshot> snapshot =
        ConfigResolver::bundled().resolve(std::nullopt, UserOverrides{}).snapshot;
    return snapshot;
}

bool SessionConfigSnapshot::pref(Pref p) const {
    auto it = prefs_.find(std::string(pref_name(p)));
    // A preference missing from the map counts as on.
    return it == prefs_.end() || it->second;
}

ConfigResolver ConfigResolver::from_bundle_json(std::string_view text) {
    Json value = parse_value(text);
    // Validation comes before the move, since the raw value is kept as the base for later remote
    // merges.
    StudyConfigV2 config = parse_and_validate(value);
    return ConfigResolver(std::move(config), std::move(value));
}

const ConfigResolver &ConfigResolver::bundled() {
    // The text never changes, so one resolver serves every call.
    static const ConfigResolver resolver = [] {
        try {
            return from_bundle_json(builtin_config_text());
        } catch (const ConfigError &e) {
            // Without a valid bundle there is nothing to fall back to, so the process stops here.
            std::fprintf(stderr, "bundled study-config.v2.json hợp lệ: %s\n", e.what());
            std::abort();
        }
    }();
    return resolver;
}

StudyConfigV2 ConfigResolver::accept_remote(std::string_view text) const {
    Json migrated = migrate(parse_remote_value(text), value_);
    // Validation runs on the merged value, so the remote text is judged together with the bundle
    // values it is laid over.
    return parse_and_validate(merge(value_, migrated));
}

Resolution ConfigResolver::resolve(std::optional<std::string_view> remote,
                                   const UserOverrides &overrides) const {
    Resolution out;
    StudyConfigV2 config;
    ConfigSource source = ConfigSource::Bundled;
    bool accepted = false;
    if (remote) {
        try {
            // A throw here leaves source and accepted untouched, so the bundle is used. Exceptions
            // other than ConfigError pass through to the caller.
            config = accept_remote(*remote);
            source = ConfigSource::Remote;
            accepted = true;
        } catch (const ConfigError &e) {
            out.warnings.push_back("remote config bị loại, dùng bundle: " + e.text());
        }
    }
    if (!accepted)
        config = config_;
    AppliedOverrides applied = apply_overrides(std::move(config), overrides);
    out.warnings.insert(out.warnings.end(), std::make_move_iterator(applied.warnings.begin()),
                        std::make_move_iterator(applied.warnings.end()));
    out.snapshot = std::make_shared<const SessionConfigSnapshot>(std::move(applied.config),
                                                                 std::move(applied.prefs), source);
    return out;
}

Resolution resolve_config(std::optional<std::string_view> remote_json,
                          std::string_view overrides_json) {
    // Overrides are read outside the fallback, so an exception from reading them reaches the
    // caller instead of becoming a warning.
    UserOverrides overrides = read_user_overrides_text(overrides_json);
    return ConfigResolver::bundled().resolve(remote_json, overrides);
}

// Runs the same acceptance path as resolve, but a rejected copy throws instead of falling back.
// Returns the version of the merged config.
std::string validate_remote_config(std::string_view json) {
    try {
        return ConfigResolver::bundled().accept_remote(json).configVersion;
    } catch (const ConfigError &e) {
        throw CoreError::config(e.text());
    }
}

} // namespace qw
