// libFuzzer target: study sessions through the C interface, driven by a script of events at
// chosen times (special doubles included).
// - A send that fails is a JSON error and leaves the snapshot as it was; the engine never
//   fails inside (code 4), and a well-formed event at a finite time is never refused.
// - The attempt log a session produced always merges with "[]", the pending turns too, and
//   merging the two is commutative and idempotent.
// - The memory document a session wrote reads back into a new session unchanged.
//
// Input: byte 0 picks the lesson and memory; then steps of [op, time selector, (8 bytes of a
// raw time when the selector asks for one), (for a raw event: length, text)].
#include "qw_ffi.h"

#include "support/FuzzBroken.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char *const kLessons[] = {
    R"({"lessonKey":"a","skill":"vocab","items":[{"itemRef":"f1","en":"apple","vi":"quả táo"}]})",
    R"({"lessonKey":"b","skill":"phrase","items":[{"itemRef":"p1","en":"Xin chào, bạn!","vi":"chào bạn"},)"
    R"({"itemRef":"p2","en":"a pear","vi":"quả lê"},{"itemRef":"p3","en":"tea","vi":"trà"}]})",
    R"({"lessonKey":"c","skill":"bilingual","items":[{"itemRef":"b1","en":"rice","vi":"cơm"},)"
    R"({"itemRef":"b2","en":"fish","vi":"cá"}]})",
};
const char *const kMemories[] = {
    "",
    R"({"f1":{"n":3,"m":2},"p1":{"n":4,"m":3},"b1":{"n":2,"m":1}})",
    R"({"f1":{"n":9,"m":4,"manual":5},"p2":{"n":1,"m":0},"b2":{"n":6,"m":5}})",
};
const char *const kEvents[] = {
    R"({"type":"Char","value":"a"})",
    R"({"type":"Char","value":"p"})",
    R"({"type":"Char","value":"l"})",
    R"({"type":"Char","value":"e"})",
    R"({"type":"Char","value":" "})",
    R"({"type":"Char","value":"x"})",
    R"({"type":"Backspace"})",
    R"({"type":"Commit"})",
    R"({"type":"Insert","value":"apple"})",
    R"({"type":"Insert","value":"quả táo"})",
    R"({"type":"Composing","value":"qua"})",
    R"({"type":"Shortcut","value":{"type":"Listen"}})",
    R"({"type":"Shortcut","value":{"type":"Skip"}})",
    R"({"type":"Shortcut","value":{"type":"Exit"}})",
    R"({"type":"Shortcut","value":{"type":"Hint","value":0}})",
    R"({"type":"Shortcut","value":{"type":"Hint","value":3}})",
    R"({"type":"Shortcut","value":{"type":"ManualMastery","value":2}})",
    R"({"type":"Shortcut","value":{"type":"Choose","value":1}})",
    R"({"type":"Shortcut","value":{"type":"Choose","value":2}})",
    R"({"type":"Shortcut","value":{"type":"ToggleMeaning"}})",
};
constexpr std::size_t kEventCount = sizeof kEvents / sizeof kEvents[0];
const double kTimes[] = {0.0,         1000.0,  1500.5,   -0.0,     1.7e12,    8.64e15, -8.64e15,
                         8.64e15 + 1, DBL_MAX, -DBL_MAX, INFINITY, -INFINITY, NAN};
constexpr std::size_t kTimeCount = sizeof kTimes / sizeof kTimes[0];

using testsupport::broken;

std::string take(qw_buf b) {
    std::string s(reinterpret_cast<const char *>(b.data), b.len);
    qw_buf_free(b);
    return s;
}

struct Reader {
    const std::uint8_t *p;
    std::size_t left;
    bool more() const { return left > 0; }
    std::uint8_t byte() {
        if (left == 0)
            return 0;
        --left;
        return *p++;
    }
    double time() {
        const std::uint8_t pick = byte();
        if (pick < kTimeCount)
            return kTimes[pick];
        if (pick < 128)
            return 1000.0 + pick * 37.0; // ordinary, moving forward
        double t = 0;
        std::uint8_t raw[sizeof t] = {};
        for (auto &r : raw)
            r = byte();
        std::memcpy(&t, raw, sizeof t);
        return t;
    }
    std::string text() {
        std::string s;
        for (std::uint8_t n = byte(); n > 0 && left > 0; --n)
            s += static_cast<char>(byte());
        return s;
    }
};

// a merged with b; traps when the engine cannot read logs it wrote itself.
std::string merge(const std::string &a, const std::string &b) {
    qw_status st{};
    std::string out = take(qw_merge_attempts_json(a.c_str(), b.c_str(), &st));
    const std::string message = take(st.message);
    if (st.code != 0)
        broken("an attempt log the engine wrote does not merge", message, a + "\n" + b);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    Reader in{data + 1, size - 1};
    static qw_config *config = qw_config_bundled();
    const char *lesson = kLessons[data[0] % 3];
    const char *memory = kMemories[(data[0] / 3) % 3];

    qw_status made{};
    qw_session *s = qw_session_new(config, lesson, memory, 180, "fuzz", data[0], in.time(), &made);
    take(made.message);
    if (s == nullptr)
        return 0; // a start time that is not finite

    double last_time = 1000.0;
    for (int steps = 0; in.more() && steps < 200; ++steps) {
        const std::uint8_t op = in.byte();
        const double now = in.time();
        const bool canned = op < 2 * kEventCount;
        const std::string event = canned ? kEvents[op % kEventCount] : in.text();
        // Only a text of the script or a time that is not finite may be refused; the snapshot,
        // which costs most of a step, is taken only then.
        const bool may_fail = !canned || !std::isfinite(now);
        const std::string before = may_fail ? take(qw_session_snapshot(s)) : std::string();
        qw_status st{};
        const std::string out = take(qw_session_send(s, event.c_str(), now, &st));
        const std::string message = take(st.message);
        if (st.code == 0) {
            if (std::isfinite(now))
                last_time = now;
            continue;
        }
        if (st.code != 1 || !may_fail)
            broken("a send failed inside the engine", message, event);
        const std::string after = take(qw_session_snapshot(s));
        if (after != before)
            broken("a failed send changed the session", before, after);
    }

    const std::string log = take(qw_session_attempts(s));
    const std::string pending = take(qw_session_pending_attempts(s, last_time));
    const std::string log_alone = merge(log, "[]");
    const std::string pending_alone = merge(pending, "[]");
    const std::string both = merge(log, pending);
    if (merge(pending, log) != both)
        broken("merge is not commutative", log, pending);
    if (merge(both, both) != both || merge(log_alone, log) != log_alone)
        broken("merge is not idempotent", log, pending);

    const std::string written = take(qw_session_memory_json(s));
    if (written.empty())
        broken("the session's memory document could not be written", lesson, memory);
    qw_status again{};
    qw_session *next = qw_session_new(config, lesson, written.c_str(), 180, "fuzz", 1, 0, &again);
    const std::string message = take(again.message);
    if (next == nullptr)
        broken("the session's memory document does not read back", message, written);
    if (take(qw_session_memory_json(next)) != written)
        broken("the memory document changed on reading", written,
               take(qw_session_memory_json(next)));
    qw_session_free(next);
    qw_session_free(s);
    return 0;
}
