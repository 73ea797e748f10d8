/*
 * Wraps the engine's C interface in owning C++ objects and free functions. Calls verify the
 * library's interface version first, through `live` for handles or `checkAbi` elsewhere, and texts
 * from the caller are tested for a NUL. Replies come back as engine buffers, which are copied or
 * parsed here and then freed. Failures a caller can handle become `CoreFailure` by way of
 * `Status`, while a broken contract, such as a null handle or an unreadable reply, ends the
 * process through `fatal`.
 */
#include "QWCore/Handles.h"
#include "QWCore/FreeFunctions.h"

#include "qw_ffi.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace qwcore {

namespace {

constexpr std::uint32_t kAbiVersion = 1;

[[noreturn]] void fatal(const std::string &what) {
    std::fprintf(stderr, "Quenwick Grove: study engine: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// Verified once per process, before the first engine call.
void checkAbi() {
    static std::once_flag once;
    std::call_once(once, [] {
        const std::uint32_t found = qw_abi_version();
        if (found != kAbiVersion)
            fatal("engine library interface version " + std::to_string(found) + ", expected " +
                  std::to_string(kAbiVersion) + "; rebuild the application and engine together");
    });
}

// Copies by length, so a NUL inside survives, then gives the buffer back to the engine; `b` must
// not be used afterwards.
std::string take(qw_buf b) {
    std::string s(reinterpret_cast<const char *>(b.data), b.len);
    qw_buf_free(b);
    return s;
}

// Receives the status of one engine call and owns its message. `st{}` starts zeroed, so the
// destructor has a defined buffer to free even when an argument throws before the engine is
// called. Do not copy it: both copies would free the same message.
struct Status {
    qw_status st{};
    ~Status() { qw_buf_free(st.message); }
    std::string message() const {
        return std::string(reinterpret_cast<const char *>(st.message.data), st.message.len);
    }
    // Throws for a failed call.
    void check() const {
        if (st.code == 0)
            return;
        // Code 2 with "config: bad" throws a Config error with detail "bad" and the whole text as
        // `what()`. A code outside 1 to 3 throws without a CoreError.
        std::string text = message();
        if (auto e = CoreError::fromStatus(st.code, text))
            throw CoreFailure(std::move(e), text);
        throw CoreFailure(std::nullopt, text.empty() ? "unexpected engine failure" : text);
    }
};

// Reads the engine's JSON reply where it lies, then frees it.
template <class T> T decode(qw_buf reply, const char *what) {
    // Declared outside the `try` so that the buffer outlives both the parse and `get`. A missing
    // key or wrong type in a `from_json` throws into the handler below and ends the process.
    const struct Owned {
        qw_buf b;
        ~Owned() { qw_buf_free(b); }
    } owned{reply};
    try {
        return nlohmann::json::parse(reply.data, reply.data + reply.len).get<T>();
    } catch (const std::exception &e) {
        fatal(std::string("unreadable ") + what + " from the engine: " + e.what());
    }
}

Bytes takeBytes(qw_buf b) {
    Bytes out(b.data, b.data + b.len);
    qw_buf_free(b);
    return out;
}

// The engine reads texts up to the first NUL; one inside would cut the document short unseen.
const char *wholeText(const std::string &text, CoreError::Kind kind) {
    if (text.find('\0') != std::string::npos) {
        // The Config detail carries a second prefix, so its message reads "config: json: text
        // contains a NUL character"; the Json one has "json: " once.
        const CoreError error{kind, kind == CoreError::Kind::Config
                                        ? "json: text contains a NUL character"
                                        : "text contains a NUL character"};
        throw CoreFailure(error, error.message());
    }
    // The pointer belongs to `text`, which must stay alive and unchanged until the engine call
    // returns.
    return text.c_str();
}

const char *optText(const std::optional<std::string> &s) {
    return s ? wholeText(*s, CoreError::Kind::Json) : nullptr;
}

// A default-constructed or moved-from handle holds null and aborts here instead of passing null to
// the engine. The version check runs here too, so methods that use `live` need no `checkAbi` of
// their own.
template <class P> P *live(P *raw) {
    if (!raw)
        fatal("call on an empty handle");
    checkAbi();
    return raw;
}

} // namespace

// ---- configuration ----

StudyConfigHandle::StudyConfigHandle(StudyConfigHandle &&other) noexcept
    : raw_(std::exchange(other.raw_, nullptr)) {}

// Frees the object held so far, then leaves the source null so that its destructor frees nothing.
// The identity test keeps a self-move from freeing the very object it should keep.
StudyConfigHandle &StudyConfigHandle::operator=(StudyConfigHandle &&other) noexcept {
    if (this != &other) {
        if (raw_)
            qw_config_free(raw_);
        raw_ = std::exchange(other.raw_, nullptr);
    }
    return *this;
}

StudyConfigHandle::~StudyConfigHandle() {
    if (raw_)
        qw_config_free(raw_);
}

StudyConfigHandle StudyConfigHandle::bundled() {
    checkAbi();
    qw_config *c = qw_config_bundled();
    if (!c)
        fatal("no built-in configuration");
    return StudyConfigHandle(c);
}

StudyConfigHandle StudyConfigHandle::resolve(const std::optional<std::string> &remoteJson,
                                             const std::string &overridesJson) {
    checkAbi();
    Status st;
    // Either text may throw for a NUL before the engine runs. An absent `remoteJson` crosses as a
    // null pointer, which keeps it distinct from an empty text.
    qw_config *c = qw_config_resolve(optText(remoteJson),
                                     wholeText(overridesJson, CoreError::Kind::Json), &st.st);
    st.check();
    if (!c)
        throw CoreFailure(std::nullopt, "unexpected engine failure");
    return StudyConfigHandle(c);
}

StudyConfigHandle StudyConfigHandle::clone() const {
    return StudyConfigHandle(qw_config_clone(live(raw_)));
}
std::string StudyConfigHandle::configJson() const {
    return take(qw_config_config_json(live(raw_)));
}
std::uint64_t StudyConfigHandle::fingerprint() const {
    return qw_config_fingerprint(live(raw_));
}
std::string StudyConfigHandle::prefsJson() const {
    return take(qw_config_prefs_json(live(raw_)));
}
std::string StudyConfigHandle::version() const {
    return take(qw_config_version(live(raw_)));
}
std::vector<std::string> StudyConfigHandle::warnings() const {
    return decode<std::vector<std::string>>(qw_config_warnings(live(raw_)), "warnings");
}

// ---- session ----

StudySessionHandle::StudySessionHandle(const StudyConfigHandle &config,
                                       const std::string &lessonJson, const std::string &memoryJson,
                                       double baselineCpm, const std::string &device,
                                       std::uint64_t seed, double nowMs) {
    Status st;
    qw_session *s = qw_session_new(live(config.raw()), wholeText(lessonJson, CoreError::Kind::Json),
                                   wholeText(memoryJson, CoreError::Kind::Json), baselineCpm,
                                   wholeText(device, CoreError::Kind::Json), seed, nowMs, &st.st);
    st.check();
    if (!s)
        throw CoreFailure(std::nullopt, "unexpected engine failure");
    raw_ = s;
}

StudySessionHandle::StudySessionHandle(StudySessionHandle &&other) noexcept
    : raw_(std::exchange(other.raw_, nullptr)) {}

StudySessionHandle &StudySessionHandle::operator=(StudySessionHandle &&other) noexcept {
    if (this != &other) {
        if (raw_)
            qw_session_free(raw_);
        raw_ = std::exchange(other.raw_, nullptr);
    }
    return *this;
}

StudySessionHandle::~StudySessionHandle() {
    if (raw_)
        qw_session_free(raw_);
}

StudySessionHandle StudySessionHandle::clone() const {
    return StudySessionHandle(qw_session_clone(live(raw_)));
}
std::vector<AttemptRecord> StudySessionHandle::attempts() const {
    return decode<std::vector<AttemptRecord>>(qw_session_attempts(live(raw_)), "attempts");
}
double StudySessionHandle::baselineCpm() const {
    return qw_session_baseline_cpm(live(raw_));
}
std::vector<std::vector<CharCell>> StudySessionHandle::bilingualRows() const {
    return decode<std::vector<std::vector<CharCell>>>(qw_session_bilingual_rows(live(raw_)),
                                                      "bilingual rows");
}
std::string StudySessionHandle::configVersion() const {
    return take(qw_session_config_version(live(raw_)));
}
bool StudySessionHandle::finished() const {
    return qw_session_finished(live(raw_)) != 0;
}
StepTransitionOutput StudySessionHandle::initialOutput() const {
    return decode<StepTransitionOutput>(qw_session_initial_output(live(raw_)), "output");
}
std::string StudySessionHandle::memoryJson() const {
    return take(qw_session_memory_json(live(raw_)));
}
std::vector<AttemptRecord> StudySessionHandle::pendingAttempts(double nowMs) const {
    return decode<std::vector<AttemptRecord>>(qw_session_pending_attempts(live(raw_), nowMs),
                                              "pending attempts");
}

StepTransitionOutput StudySessionHandle::send(const InputEvent &event, double nowMs) {
    Status st;
    // The temporary JSON text lives until the full call ends, so its `c_str()` stays valid
    // throughout. It needs no `wholeText`: the serializer writes a NUL as an escape, not as a raw
    // byte.
    const qw_buf out = qw_session_send(live(raw_), inputEventJson(event).c_str(), nowMs, &st.st);
    if (st.st.code == 0)
        return decode<StepTransitionOutput>(out, "output");
    // No `decode` will free this reply, so it is freed here. Code 4 ends the process; other
    // failures are logged and give a default output.
    qw_buf_free(out);
    if (st.st.code == 4)
        fatal("send failed: " + st.message());
    std::fprintf(stderr, "Quenwick Grove: study engine refused an event: %s\n",
                 st.message().c_str());
    return {};
}

StepTransitionOutput StudySessionHandle::sendJson(const std::string &eventJson, double nowMs) {
    Status st;
    const qw_buf out =
        qw_session_send(live(raw_), wholeText(eventJson, CoreError::Kind::Json), nowMs, &st.st);
    // `check` throws for a non-zero code, so the decode below runs on success only. The reply is
    // freed first because nothing owns it yet.
    if (st.st.code != 0) {
        qw_buf_free(out);
        st.check();
    }
    return decode<StepTransitionOutput>(out, "output");
}

StepSnapshot StudySessionHandle::snapshot() const {
    return decode<StepSnapshot>(qw_session_snapshot(live(raw_)), "snapshot");
}

// ---- free functions ----

std::string coreVersion() {
    checkAbi();
    std::string v = take(qw_core_version());
    if (v.empty())
        fatal("no engine version");
    return v;
}

std::string mergeAttemptsJson(const std::string &a, const std::string &b) {
    checkAbi();
    Status st;
    // `take` comes before `check` so that the reply buffer is freed even when the status then
    // throws.
    std::string out = take(qw_merge_attempts_json(wholeText(a, CoreError::Kind::Json),
                                                  wholeText(b, CoreError::Kind::Json), &st.st));
    st.check();
    return out;
}

Bytes openPack(ByteSpan key, ByteSpan data, ByteSpan aad) {
    checkAbi();
    Status st;
    // Key, data and aad cross with explicit lengths, so zero bytes inside them are fine and
    // `wholeText` is not needed.
    Bytes out = takeBytes(qw_open_pack(key.data(), key.size(), data.data(), data.size(), aad.data(),
                                       aad.size(), &st.st));
    st.check();
    return out;
}

Bytes sealPack(ByteSpan key, ByteSpan plaintext, ByteSpan aad) {
    checkAbi();
    Status st;
    Bytes out = takeBytes(qw_seal_pack(key.data(), key.size(), plaintext.data(), plaintext.size(),
                                       aad.data(), aad.size(), &st.st));
    st.check();
    return out;
}

MasteryStage stageOfStat(const std::string &statJson) {
    checkAbi();
    Status st;
    const std::uint8_t stage = qw_stage_of_stat(wholeText(statJson, CoreError::Kind::Json), &st.st);
    st.check();
    // Tested only after the status, since a failed call has already thrown. Stages run from 0 to
    // 5, so a 6 would abort.
    if (stage > 5)
        fatal("mastery stage " + std::to_string(stage) + " out of range");
    return stage;
}

std::string validateRemoteConfig(const std::string &json) {
    checkAbi();
    Status st;
    // The Config kind makes a NUL in the text a refused configuration, not a Json error.
    std::string out =
        take(qw_validate_remote_config(wholeText(json, CoreError::Kind::Config), &st.st));
    st.check();
    return out;
}

} // namespace qwcore
