// Times the engine cannot store: refused before they touch a session, and finite times kept
// inside the records' range, so the attempt log a session produced always merges.
#include "ffi_test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <utility>

namespace {

const char *kOneItem =
    R"({"lessonKey":"L1","skill":"vocab","items":[{"itemRef":"fruit-1","en":"apple","vi":"quả táo"}]})";
const char *kSkip = R"({"type":"Shortcut","value":{"type":"Skip"}})";
constexpr double kMaxRecordTimeMs = 8.64e15;

struct TimedSession {
    qw_session *s = nullptr;
    explicit TimedSession(double now_ms = 1000.0) {
        qw_config *c = qw_config_bundled();
        Status st;
        s = qw_session_new(c, kOneItem, "", 200.0, "test-device", 7, now_ms, &st);
        qw_config_free(c);
        EXPECT_EQ(st.code(), 0) << st.message();
    }
    ~TimedSession() { qw_session_free(s); }
    TimedSession(const TimedSession &) = delete;
    TimedSession &operator=(const TimedSession &) = delete;
};

// The log merged with "[]": fails the test when the engine cannot read its own log.
nlohmann::json merged_with_empty(const std::string &log) {
    Status st;
    const std::string merged = take(qw_merge_attempts_json(log.c_str(), "[]", &st));
    EXPECT_EQ(st.code(), 0) << st.message() << "\n" << log;
    return nlohmann::json::parse(merged.empty() ? "null" : merged);
}

TEST(FfiSessionTime, TimeThatIsNotFiniteIsRefusedAndChangesNothing) {
    TimedSession s;
    const std::string snapshot = take(qw_session_snapshot(s.s));
    for (double t : {INFINITY, -INFINITY, NAN}) {
        SCOPED_TRACE(t);
        Status st;
        EXPECT_EQ(take(qw_session_send(s.s, kSkip, t, &st)), "");
        EXPECT_EQ(st.code(), 1);
        EXPECT_EQ(st.message(), "json: time is not a finite number");
        EXPECT_EQ(take(qw_session_snapshot(s.s)), snapshot);
        EXPECT_EQ(take(qw_session_attempts(s.s)), "[]");
    }
    // The session goes on as if the refused events had never come.
    Status st;
    EXPECT_NE(take(qw_session_send(s.s, kSkip, 2000, &st)), "");
    EXPECT_EQ(st.code(), 0) << st.message();
}

// The turn being typed is the learner's work: asked for at a time that is not a number, it comes
// back stamped at its last key, in a log that merges, and the session is left as it was.
TEST(FfiSessionTime, PendingTurnsWithoutAFiniteTimeKeepTheirLastKey) {
    TimedSession s;
    for (const auto &[key, at] : {std::pair{"a", 1500.0}, std::pair{"p", 1750.0}}) {
        Status st;
        const std::string event = std::string(R"({"type":"Char","value":")") + key + "\"}";
        take(qw_session_send(s.s, event.c_str(), at, &st));
        ASSERT_EQ(st.code(), 0) << st.message();
    }
    const std::string snapshot = take(qw_session_snapshot(s.s));
    const nlohmann::json now = nlohmann::json::parse(take(qw_session_pending_attempts(s.s, 3000)));
    ASSERT_EQ(now.size(), 1u) << now;
    EXPECT_EQ(now[0]["atMs"], 3000.0);
    for (double t : {INFINITY, -INFINITY, NAN}) {
        SCOPED_TRACE(t);
        const std::string log = take(qw_session_pending_attempts(s.s, t));
        const nlohmann::json records = nlohmann::json::parse(log.empty() ? "null" : log);
        ASSERT_TRUE(records.is_array()) << log;
        ASSERT_EQ(records.size(), 1u) << log;
        EXPECT_EQ(records[0]["atMs"], 1750.0);
        nlohmann::json same = records[0];
        same["atMs"] = 3000.0;
        EXPECT_EQ(same, now[0]) << "the same turn, at another time";
        EXPECT_FALSE(merged_with_empty(log).empty());
        EXPECT_EQ(take(qw_session_snapshot(s.s)), snapshot);
    }
}

TEST(FfiSessionTime, SessionStartWithoutAFiniteTimeIsRefused) {
    qw_config *c = qw_config_bundled();
    for (double t : {INFINITY, -INFINITY, NAN}) {
        SCOPED_TRACE(t);
        Status st;
        EXPECT_EQ(qw_session_new(c, kOneItem, "", 200.0, "d", 7, t, &st), nullptr);
        EXPECT_EQ(st.code(), 1);
        EXPECT_EQ(st.message(), "json: time is not a finite number");
    }
    qw_config_free(c);
}

// Turns at the ends of the double range: every record keeps a readable time inside the range,
// later turns never go back, and the log merges.
TEST(FfiSessionTime, TurnsAtTheEdgesOfTimeStayInTheRecordsRange) {
    struct Case {
        const char *name;
        double start, turn, expected;
    } cases[] = {
        {"DBL_MAX", 1000.0, DBL_MAX, kMaxRecordTimeMs},
        {"-DBL_MAX", -DBL_MAX, -DBL_MAX, -kMaxRecordTimeMs},
        {"beyond the range", 1000.0, 9e15, kMaxRecordTimeMs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TimedSession s(c.start);
        for (int turn = 0; turn < 20 && !qw_session_finished(s.s); ++turn) {
            Status st;
            take(qw_session_send(s.s, kSkip, c.turn, &st));
            ASSERT_EQ(st.code(), 0) << st.message();
        }
        const std::string log = take(qw_session_attempts(s.s));
        const nlohmann::json records = nlohmann::json::parse(log);
        ASSERT_GE(records.size(), 2u) << log;
        double last = -INFINITY;
        for (const auto &r : records) {
            ASSERT_TRUE(r["atMs"].is_number()) << log;
            const double at = r["atMs"].get<double>();
            EXPECT_LE(std::fabs(at), kMaxRecordTimeMs) << log;
            EXPECT_GE(at, last) << log;
            last = at;
        }
        EXPECT_EQ(records.front()["atMs"].get<double>(), c.expected) << log;
        EXPECT_FALSE(merged_with_empty(log).empty());
    }
}

TEST(FfiSessionTime, SkipAtInfinityLeavesALogThatMerges) {
    TimedSession s;
    Status refused;
    take(qw_session_send(s.s, kSkip, INFINITY, &refused));
    EXPECT_EQ(refused.code(), 1);
    Status st;
    const std::string out = take(qw_session_send(s.s, kSkip, 1e12, &st));
    ASSERT_EQ(st.code(), 0) << st.message();
    EXPECT_EQ(out.find("null"), std::string::npos) << out;
    const nlohmann::json merged = merged_with_empty(take(qw_session_attempts(s.s)));
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0]["atMs"], 1e12);
}

} // namespace
