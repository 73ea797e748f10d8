#pragma once
// Owning handles on the engine's configuration and session objects. Every engine call of the
// application goes through these; the C interface stays private to Handles.cpp.

#include "QWCore/CoreError.h"
#include "QWCore/Records.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct qw_config;
struct qw_session;

namespace qwcore {

// A failed engine call: the engine's CoreError, or none for an unexpected engine failure.
// what() is the engine's text ("json: ...") or the failure message.
class CoreFailure : public std::runtime_error {
public:
    CoreFailure(std::optional<CoreError> error, const std::string &text)
        : std::runtime_error(text), error_(std::move(error)) {}
    const std::optional<CoreError> &error() const { return error_; }

private:
    std::optional<CoreError> error_;
};

// A resolved configuration; immutable, usable from any thread.
class StudyConfigHandle {
public:
    StudyConfigHandle() = default;
    explicit StudyConfigHandle(qw_config *raw) : raw_(raw) {} // takes over the reference
    StudyConfigHandle(StudyConfigHandle &&other) noexcept;
    StudyConfigHandle &operator=(StudyConfigHandle &&other) noexcept;
    StudyConfigHandle(const StudyConfigHandle &) = delete;
    StudyConfigHandle &operator=(const StudyConfigHandle &) = delete;
    ~StudyConfigHandle();

    static StudyConfigHandle bundled();
    // Throws CoreFailure. An empty or blank overrides text applies no overrides.
    static StudyConfigHandle resolve(const std::optional<std::string> &remoteJson,
                                     const std::string &overridesJson);

    bool isNull() const { return raw_ == nullptr; }
    qw_config *raw() const { return raw_; }

    StudyConfigHandle clone() const;
    std::string configJson() const;
    std::uint64_t fingerprint() const;
    std::string prefsJson() const;
    std::string version() const;
    std::vector<std::string> warnings() const;

private:
    qw_config *raw_ = nullptr;
};

// One study session. Calls are serialised by the engine; the application makes them on one thread.
class StudySessionHandle {
public:
    explicit StudySessionHandle(qw_session *raw) : raw_(raw) {} // takes over the reference
    // Throws CoreFailure. The session keeps the configuration alive on its own.
    StudySessionHandle(const StudyConfigHandle &config, const std::string &lessonJson,
                       const std::string &memoryJson, double baselineCpm, const std::string &device,
                       std::uint64_t seed, double nowMs);
    StudySessionHandle(StudySessionHandle &&other) noexcept;
    StudySessionHandle &operator=(StudySessionHandle &&other) noexcept;
    StudySessionHandle(const StudySessionHandle &) = delete;
    StudySessionHandle &operator=(const StudySessionHandle &) = delete;
    ~StudySessionHandle();

    bool isNull() const { return raw_ == nullptr; }

    StudySessionHandle clone() const;
    std::vector<AttemptRecord> attempts() const;
    double baselineCpm() const;
    std::vector<std::vector<CharCell>> bilingualRows() const;
    std::string configVersion() const;
    bool finished() const;
    StepTransitionOutput initialOutput() const;
    std::string memoryJson() const;
    std::vector<AttemptRecord> pendingAttempts(double nowMs) const;
    // An event the engine refuses changes nothing and gives an empty output.
    StepTransitionOutput send(const InputEvent &event, double nowMs);
    // The engine's JSON form of an event; throws CoreFailure when it cannot be read.
    StepTransitionOutput sendJson(const std::string &eventJson, double nowMs);
    StepSnapshot snapshot() const;

private:
    qw_session *raw_ = nullptr;
};

} // namespace qwcore
