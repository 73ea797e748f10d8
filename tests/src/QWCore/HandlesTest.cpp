/*
 * Drives the configuration and session handles through their public calls. A StudyConfigHandle is
 * made first, either bundled or resolved from a remote document and overrides, and a
 * StudySessionHandle is built from it with a lesson and memory text. Events then go in through
 * send or sendJson, and progress is read back from snapshots, transition outputs and attempts.
 * Failures arrive as CoreFailure, whose optional error has to be checked before it is read.
 */
#include "QWCore/Handles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qwcore;

namespace {

// A single two-letter word. The tests below count on "a" being the first key asked for and on "b"
// completing the step.
const std::string kLesson =
    R"({"lessonKey":"L1","skill":"vocab","items":[{"itemRef":"fruit-1","en":"ab","vi":"á"}]})";

// Starts from an empty memory. The 200.0 comes back through baselineCpm and "test-device" as the
// device of each attempt checked below.
StudySessionHandle newSession(const StudyConfigHandle &config) {
    return StudySessionHandle(config, kLesson, "{}", 200.0, "test-device", 7, 1000.0);
}

// Types the key the engine asks for; a step with no key to type (or one that does not move) is
// skipped.
void driveToEnd(StudySessionHandle &s) {
    const InputEvent skip = InputEvent::command({ShortcutCmd::Type::skip, 0});
    double now = 2000;
    // The limit of 200 passes keeps a session that never finishes from hanging the test, so
    // callers have to check finished() afterwards.
    for (int i = 0; i < 200 && !s.finished(); ++i, now += 100) {
        const StepSnapshot before = s.snapshot();
        if (before.typing.nextKey.empty()) {
            s.send(skip, now);
            continue;
        }
        s.send(InputEvent::character(before.typing.nextKey), now);
        // An unchanged snapshot means the key had no effect. The skip goes out 50 ms after the key
        // and 50 ms before the next pass, so event times keep rising: 2000, 2050, 2100.
        if (s.snapshot() == before)
            s.send(skip, now + 50);
    }
}

} // namespace

TEST(StudyConfigHandle, BundledFingerprintIsStableAndBlankOverridesChangeNothing) {
    const StudyConfigHandle a = StudyConfigHandle::bundled();
    const StudyConfigHandle b = StudyConfigHandle::bundled();
    EXPECT_EQ(a.fingerprint(), b.fingerprint());
    for (const std::string overrides : {"", "  ", "\n\t"}) {
        SCOPED_TRACE('"' + overrides + '"');
        // nullopt stands for having no remote document at all, so only the blank overrides could
        // alter the result.
        const StudyConfigHandle r = StudyConfigHandle::resolve(std::nullopt, overrides);
        EXPECT_EQ(r.fingerprint(), a.fingerprint()) << '"' << overrides << '"';
        EXPECT_EQ(r.configJson(), a.configJson());
    }
    // An empty remote text counts as none and gives the bundled configuration.
    EXPECT_EQ(StudyConfigHandle::resolve(std::string(""), "  ").fingerprint(), a.fingerprint());
    EXPECT_FALSE(a.version().empty());
    EXPECT_TRUE(a.warnings().empty());
    EXPECT_EQ(a.clone().fingerprint(), a.fingerprint());
}

TEST(StudyConfigHandle, UnreadableDocumentsFailOrWarn) {
    struct Case {
        const char *overrides;
        CoreError::Kind kind;
    };
    // Both rows are cut-off JSON. Overrides that cannot be read make resolve throw, while the
    // unreadable remote document further down only adds a warning.
    for (const Case &c :
         {Case{"{", CoreError::Kind::Json}, Case{R"({"a":)", CoreError::Kind::Json}}) {
        SCOPED_TRACE(c.overrides);
        try {
            (void)StudyConfigHandle::resolve(std::nullopt, c.overrides);
            ADD_FAILURE() << c.overrides << " resolved";
        } catch (const CoreFailure &e) {
            // ASSERT leaves the test here when there is no error, because the next line
            // dereferences it.
            ASSERT_TRUE(e.error().has_value()) << e.what();
            EXPECT_EQ(e.error()->kind, c.kind);
            // rfind with position 0 can match only at the start, so this is a prefix check.
            EXPECT_EQ(std::string(e.what()).rfind("json: ", 0), 0u) << e.what();
        }
    }
    // A remote document that is not JSON falls back to the built-in one with a warning.
    const StudyConfigHandle r = StudyConfigHandle::resolve(std::string("not json"), "");
    EXPECT_EQ(r.fingerprint(), StudyConfigHandle::bundled().fingerprint());
    EXPECT_EQ(r.warnings().size(), 1u);
}

TEST(StudySessionHandle, UnreadableLessonFailsWithJson) {
    const StudyConfigHandle config = StudyConfigHandle::bundled();
    try {
        // The lesson text breaks off after the colon, and the constructor itself throws: no
        // half-built session is left to use.
        StudySessionHandle s(config, "{\"items\":", "{}", 0, "d", 1, 0);
        ADD_FAILURE() << "session created";
    } catch (const CoreFailure &e) {
        ASSERT_TRUE(e.error().has_value());
        EXPECT_EQ(e.error()->kind, CoreError::Kind::Json);
    }
}

TEST(StudySessionHandle, TypedToTheEndFinishesWithAttempts) {
    // The optional lets the session be declared outside the block that owns the configuration, so
    // it outlives the handle it was built from.
    std::optional<StudySessionHandle> s;
    {
        const StudyConfigHandle config = StudyConfigHandle::bundled();
        s.emplace(newSession(config));
    } // the session keeps its configuration alive
    const StepTransitionOutput initial = s->initialOutput();
    // Reading the initial output does not use it up: a second call gives an equal value.
    EXPECT_EQ(s->initialOutput(), initial);
    ASSERT_TRUE(initial.phase.has_value());
    EXPECT_EQ(initial.phase->itemRef, "fruit-1");
    EXPECT_EQ(s->snapshot().typing.nextKey, "a");
    EXPECT_DOUBLE_EQ(s->baselineCpm(), 200.0);
    EXPECT_FALSE(s->configVersion().empty());
    EXPECT_FALSE(s->finished());

    driveToEnd(*s);
    EXPECT_TRUE(s->finished());
    const auto attempts = s->attempts();
    // front() on an empty vector is undefined, hence ASSERT before the first attempt is read.
    ASSERT_FALSE(attempts.empty());
    EXPECT_EQ(attempts.front().itemRef, "fruit-1");
    EXPECT_EQ(attempts.front().device, "test-device");
    EXPECT_NE(s->memoryJson().find("fruit-1"), std::string::npos);
}

TEST(StudySessionHandle, UnreadableEventFailsAndTheSessionGoesOn) {
    const StudyConfigHandle config = StudyConfigHandle::bundled();
    StudySessionHandle s = newSession(config);
    const StepSnapshot before = s.snapshot();
    // In turn: no text, cut-off JSON, an unknown event type, and a Char event without its value.
    for (const std::string bad : {"", "{", R"({"type":"Jump"})", R"({"type":"Char"})"}) {
        try {
            (void)s.sendJson(bad, 1500);
            ADD_FAILURE() << bad << " accepted";
        } catch (const CoreFailure &e) {
            ASSERT_TRUE(e.error().has_value()) << e.what();
            EXPECT_EQ(e.error()->kind, CoreError::Kind::Json) << bad;
        }
    }
    // A refused event must leave no trace, or the cursor check after the next valid key would
    // start from a changed state.
    EXPECT_EQ(s.snapshot(), before);
    // The first letter of "ab" moves the cursor to 1; the "b" sent next completes the word.
    const StepTransitionOutput out = s.sendJson(R"({"type":"Char","value":"a"})", 1600);
    ASSERT_TRUE(out.typing.has_value());
    EXPECT_EQ(out.typing->cursor, 1u);
    const StepTransitionOutput next = s.send(InputEvent::character("b"), 1700);
    ASSERT_TRUE(next.phase.has_value()); // the word is typed: the session moves to its next step
    EXPECT_EQ(next.phase->stepIndex, 1u);
}

TEST(StudySessionHandle, TextsWithANulInsideFailInsteadOfBeingCutShort) {
    using namespace std::string_literals;
    const StudyConfigHandle config = StudyConfigHandle::bundled();
    // The s suffix keeps all five characters. Built from a plain literal, the string would end at
    // the NUL and be empty, and the calls below would get valid texts.
    const std::string nul = "\0junk"s;
    // Each call appends the NUL to a different text argument. A remote document is refused
    // outright here, whereas one that is merely not JSON falls back with a warning.
    const std::vector<std::function<void()>> calls = {
        [&] { (void)StudyConfigHandle::resolve(std::nullopt, "{}" + nul); },
        [&] { (void)StudyConfigHandle::resolve("{}" + nul, "{}"); },
        [&] { StudySessionHandle(config, kLesson + nul, "{}", 0, "d", 1, 0); },
        [&] { StudySessionHandle(config, kLesson, "{}" + nul, 0, "d", 1, 0); },
        [&] { StudySessionHandle(config, kLesson, "{}", 0, "d" + nul, 1, 0); },
        [&] {
            StudySessionHandle s = newSession(config);
            (void)s.sendJson(R"({"type":"skip"})" + nul, 2000);
        },
    };
    // The calls have no names, so the index in the messages is what identifies a failing one.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        try {
            calls[i]();
            ADD_FAILURE() << "call " << i << " went through";
        } catch (const CoreFailure &e) {
            ASSERT_TRUE(e.error().has_value()) << i;
            EXPECT_EQ(e.error()->kind, CoreError::Kind::Json) << i;
            // The full message is compared, so an ordinary parse error caused by the trailing text
            // would not pass.
            EXPECT_EQ(std::string(e.what()), "json: text contains a NUL character") << i;
        }
    }
}
