/*
 * Exercises study sessions through the C interface: how one is created, fed JSON events at given
 * times, queried as text, shared and released. The Session helper creates a handle from a lesson
 * and a memory text and frees it at scope end, while Status and take free the messages and buffers
 * that calls return. State is compared as whole snapshot texts, so a refused event that altered
 * the session would show as a difference.
 */
#include "ffi_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char *kLesson = R"({"lessonKey":"L1","skill":"vocab","items":[
    {"itemRef":"fruit-1","en":"apple","vi":"quả táo"},
    {"itemRef":"fruit-2","en":"pear","vi":"quả lê"}]})";

// A failed creation is reported with EXPECT, which does not stop the constructor, so s may stay
// null; the destructor can still hand it to qw_session_free, which the last test also calls with
// null.
struct Session {
    qw_session *s = nullptr;
    explicit Session(const char *memory, const char *lesson = kLesson) {
        qw_config *c = qw_config_bundled();
        Status st;
        // &st calls Status's own operator&, which yields the inner qw_status, so the message
        // written there is freed when st goes out of scope.
        s = qw_session_new(c, lesson, memory, 200.0, "test-device", 7, 1000.0, &st);
        qw_config_free(c); // the session shares the configuration it runs under
        EXPECT_EQ(st.code(), 0) << st.message();
    }
    ~Session() { qw_session_free(s); }
    std::string send(const char *event, double now, int expect_code = 0) {
        Status st;
        std::string out = take(qw_session_send(s, event, now, &st));
        EXPECT_EQ(st.code(), expect_code) << event << ": " << st.message();
        return out;
    }
};

TEST(FfiSession, EmptyMemoryEqualsEmptyObject) {
    // Any Unicode white space is blank memory, as in the overrides text.
    Session a(""), b("{}"), c(nullptr), d("  \n"), e("\u00A0"), f("\u3000\f\v");
    const std::string initial = take(qw_session_initial_output(a.s));
    // Without this check, six empty outputs would compare equal and the loop below would prove
    // nothing.
    ASSERT_FALSE(initial.empty());
    for (Session *x : {&b, &c, &d, &e, &f}) {
        EXPECT_EQ(take(qw_session_initial_output(x->s)), initial);
        EXPECT_EQ(take(qw_session_snapshot(x->s)), take(qw_session_snapshot(a.s)));
        EXPECT_EQ(take(qw_session_memory_json(x->s)), take(qw_session_memory_json(a.s)));
    }
    EXPECT_FALSE(take(qw_session_config_version(a.s)).empty());
    EXPECT_DOUBLE_EQ(qw_session_baseline_cpm(a.s), 200.0);
}

TEST(FfiSession, InitialOutputStaysAndExitDoesNotFinish) {
    Session s("");
    const std::string initial = take(qw_session_initial_output(s.s));
    for (const char *key : {R"({"type":"Char","value":"a"})", R"({"type":"Char","value":"x"})",
                            R"({"type":"Backspace"})", R"({"type":"Commit"})"})
        s.send(key, 2000);
    EXPECT_EQ(take(qw_session_initial_output(s.s)), initial);
    std::string exit_out = s.send(R"({"type":"Shortcut","value":{"type":"Exit"}})", 3000);
    EXPECT_NE(exit_out.find("ExitRequested"), std::string::npos) << exit_out;
    EXPECT_EQ(qw_session_finished(s.s), 0);
    std::string after = s.send(R"({"type":"Char","value":"p"})", 4000);
    EXPECT_NE(after.find("\"effects\":[]"), std::string::npos) << after;
    EXPECT_EQ(take(qw_session_initial_output(s.s)), initial);
}

TEST(FfiSession, UnreadableEventLeavesTheSessionAsItWas) {
    Session s("");
    // One accepted key first, so the snapshot to preserve belongs to a session already under way
    // rather than a fresh one.
    s.send(R"({"type":"Char","value":"a"})", 1500);
    const std::string before = take(qw_session_snapshot(s.s));
    // In order: no text, a cut object, an unknown type, a missing value, a value of the wrong
    // type, an array in place of an object, and a byte that is not UTF-8.
    for (const char *bad : {"", "{", R"({"type":"Jump"})", R"({"type":"Char"})",
                            R"({"type":"Char","value":5})", "[]", "\xFF"}) {
        EXPECT_EQ(s.send(bad, 1600, 1), "");
    }
    Status st;
    take(qw_session_send(s.s, nullptr, 1600, &st));
    EXPECT_EQ(st.code(), 1);
    EXPECT_EQ(take(qw_session_snapshot(s.s)), before);
}

TEST(FfiSession, CreationFailures) {
    qw_config *c = qw_config_bundled();
    // An empty items list is accepted in the last test, so the third lesson fails for its missing
    // lessonKey.
    struct Case {
        const char *lesson, *memory;
    } cases[] = {
        {nullptr, ""},
        {"{", ""},
        {R"({"skill":"vocab","items":[]})", ""},
        {kLesson, "{"},
        {kLesson, R"({"fruit-1":{"n":"x"}})"},
    };
    for (const auto &k : cases) {
        Status st;
        EXPECT_EQ(qw_session_new(c, k.lesson, k.memory, 0, "d", 1, 0, &st), nullptr);
        EXPECT_EQ(st.code(), 1);
        EXPECT_EQ(st.message().rfind("json: ", 0), 0u) << st.message();
    }
    Status no_config;
    EXPECT_EQ(qw_session_new(nullptr, kLesson, "", 0, "d", 1, 0, &no_config), nullptr);
    EXPECT_EQ(no_config.code(), 4);
    qw_config_free(c);
}

// The device goes into every record: one that is not UTF-8 is refused as a bad text is anywhere
// else, and an accepted one leaves a log the engine reads back.
TEST(FfiSession, DeviceTextMustBeUtf8) {
    qw_config *c = qw_config_bundled();
    const char *skip = R"({"type":"Shortcut","value":{"type":"Skip"}})";
    // A lead byte with no continuation, a byte UTF-8 does not use, an encoded surrogate (U+D800)
    // and an overlong form of '/'.
    for (const char *device : {"d\xC3", "\xFF", "d\xED\xA0\x80", "\xC0\xAF"}) {
        SCOPED_TRACE(device);
        Status st;
        EXPECT_EQ(qw_session_new(c, kLesson, "", 200.0, device, 7, 1000.0, &st), nullptr);
        EXPECT_EQ(st.code(), 1);
        EXPECT_EQ(st.message(), "json: device is not valid UTF-8");
    }
    for (const char *device : {"máy của Lan", "", "\xF0\x9F\x8C\xB3"}) {
        SCOPED_TRACE(device);
        Status st;
        qw_session *s = qw_session_new(c, kLesson, "", 200.0, device, 7, 1000.0, &st);
        ASSERT_EQ(st.code(), 0) << st.message();
        Status sent;
        // The skip puts a record carrying the device into the log; an empty log would merge
        // whatever the device was.
        take(qw_session_send(s, skip, 2000, &sent));
        ASSERT_EQ(sent.code(), 0) << sent.message();
        const std::string log = take(qw_session_attempts(s));
        EXPECT_NE(log, "[]");
        Status merged;
        EXPECT_NE(take(qw_merge_attempts_json(log.c_str(), "[]", &merged)), "");
        EXPECT_EQ(merged.code(), 0) << merged.message();
        qw_session_free(s);
    }
    qw_config_free(c);
}

TEST(FfiSession, EmptyLessonIsFinishedAtOnceAndCloneSharesTheSession) {
    Session s("", R"({"lessonKey":"L0","skill":"vocab","items":[]})");
    EXPECT_EQ(qw_session_finished(s.s), 1);
    qw_session *other = qw_session_clone(s.s);
    EXPECT_EQ(other, s.s);
    // The clone is the same pointer with a share of its own: after this release s.s must still
    // answer, and ~Session gives back the remaining share.
    qw_session_free(other);
    EXPECT_EQ(take(qw_session_attempts(s.s)), "[]");
    EXPECT_EQ(take(qw_session_pending_attempts(s.s, 5000)), "[]");
    EXPECT_EQ(take(qw_session_bilingual_rows(s.s)), "[]");
    // A missing handle answers with empty results.
    EXPECT_EQ(take(qw_session_snapshot(nullptr)), "");
    EXPECT_EQ(qw_session_finished(nullptr), 0);
    qw_session_free(nullptr);
}

} // namespace
