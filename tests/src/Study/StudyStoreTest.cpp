/*
 * Puts a StudyStore on top of a scripted session and checks which state it shows and which signals
 * it emits. The store takes its first state from the session's snapshot and initial output, so
 * both must be ready before create(). Afterwards outputs arrive either through send(), which plays
 * back the queued replies, or directly through apply(). A part left unset in an output leaves the
 * store's state for it as it was.
 */
#include "Study/StudyStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "support/ManualTimers.h"

using namespace study;
using qwcore::CharCell;
using qwcore::SemanticCharState;
using qwcore::StudyEffect;

namespace {

struct FakeSession : StudySession {
    qwcore::StepSnapshot snap;
    std::vector<qwcore::StepTransitionOutput> replies;
    int sends = 0;
    // Counts the requests for rows, so a test can tell when the store did not ask at all.
    int rowCalls = 0;
    std::vector<std::vector<CharCell>> rows;
    qwcore::StepSnapshot snapshot() override { return snap; }
    // Carries a focus effect, so a test can see that the store applies the initial output while it
    // is being created.
    qwcore::StepTransitionOutput initialOutput() override {
        return {std::nullopt,
                std::nullopt,
                std::nullopt,
                std::nullopt,
                {StudyEffect{StudyEffect::Focus{qwcore::FocusTarget::quizOptions}}}};
    }
    qwcore::StepTransitionOutput send(const qwcore::InputEvent &, double) override {
        // at() throws once the replies run out, so an input the test did not plan for cannot pass
        // unnoticed.
        return replies.at(sends++);
    }
    std::vector<std::vector<CharCell>> bilingualRows() override {
        ++rowCalls;
        return rows;
    }
    std::vector<qwcore::AttemptRecord> pendingAttempts(double) override { return {}; }
};

const StudyEffect wrongSfx{StudyEffect::Sfx{qwcore::SfxKind::wrong}};

struct StoreFixture : ::testing::Test {
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    std::shared_ptr<StudyStore> store;
    std::vector<std::pair<std::string, std::string>> wrongKeys;
    // Fills the snapshot first, because the store reads it on creation, and connects the signal
    // last, because there is no store to connect to before that.
    void open(std::vector<CharCell> cells, std::uint32_t cursor, std::string en,
              std::string vi = "", qwcore::StepKind kind = qwcore::StepKind::typeEn) {
        session->snap.typing.cells = std::move(cells);
        session->snap.typing.cursor = cursor;
        session->snap.phase.en = std::move(en);
        session->snap.phase.vi = std::move(vi);
        session->snap.phase.step = qwcore::PlannedStep{};
        session->snap.phase.step->kind = kind;
        store = StudyStore::create(session,
                                   {{}, {}, 150, std::make_shared<testsupport::ManualTimers>()},
                                   [] { return 1.0; });
        QObject::connect(
            store.get(), &StudyStore::wrongKey,
            [this](const std::string &e, const std::string &t) { wrongKeys.emplace_back(e, t); });
    }
};

} // namespace

using StudyStoreTest = StoreFixture;

TEST_F(StudyStoreTest, WrongKeyNamesTheExpectedCharacter) {
    struct Case {
        std::vector<CharCell> cells;
        std::uint32_t cursor;
        // When unset, the reply has no typing part and the store keeps the cells it already shows.
        std::optional<std::vector<CharCell>> after; // typing part of the reply
        qwcore::InputEvent event;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    const CharCell okA{"a", SemanticCharState::typedOk, false};
    const CharCell maskedB{"_", SemanticCharState::hintMasked, false};
    const CharCell cursorB{"b", SemanticCharState::cursor, false};
    // With the text "ab" and the cursor at 1, the first three cases all expect "b", whether the
    // cell shows it, hides it, or is revealed by the reply itself. In the fourth, cursor 2 is past
    // both cells, so there is no character to name. The last sends an insert instead of a
    // character, which reports nothing.
    const std::vector<Case> cases = {
        {{okA, cursorB}, 1, std::nullopt, qwcore::InputEvent::character("x"), {{"b", "x"}}},
        // A masked cell: the text's character, not the placeholder.
        {{okA, maskedB}, 1, std::nullopt, qwcore::InputEvent::character("x"), {{"b", "x"}}},
        {{okA, maskedB},
         1,
         std::vector<CharCell>{okA, {"b", SemanticCharState::wrong, false}},
         qwcore::InputEvent::character("y"),
         {{"b", "y"}}},
        {{okA, cursorB}, 2, std::nullopt, qwcore::InputEvent::character("x"), {}},
        {{okA, cursorB},
         1,
         std::nullopt,
         qwcore::InputEvent{qwcore::InputEvent::Type::insert, "x", {}},
         {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + ", typed " + c.event.text);
        wrongKeys.clear();
        // A new session per case, since the count of sends picks the reply and has to start at 0.
        session = std::make_shared<FakeSession>();
        open(c.cells, c.cursor, "ab");
        qwcore::StepTransitionOutput reply;
        if (c.after)
            reply.typing = qwcore::TypingDelta{*c.after, c.cursor, "", false};
        // Each reply has the wrong-key sound, including the cases that expect no signal: the sound
        // alone is not enough, there must also be a typed character and an expected one.
        reply.effects = {wrongSfx};
        session->replies = {reply};
        store->send(c.event);
        EXPECT_EQ(wrongKeys, c.expected);
    }
}

// A bilingual step types its English and its Vietnamese text in turn: a masked cell's character
// comes from the text that the shown cells belong to, and from neither when they fit both.
TEST_F(StudyStoreTest, WrongKeyOnABilingualStepNamesTheCharacterOfThePartBeingTyped) {
    const CharCell masked{"_", SemanticCharState::hintMasked, false};
    const CharCell cursorMasked{"_", SemanticCharState::cursor, false};
    struct Case {
        std::vector<CharCell> cells;
        std::uint32_t cursor;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // Both texts have three characters, so length cannot tell them apart. A typed "m" fits only
    // "mèo" and gives "è" at position 1; a typed "c" fits only "cat" and gives "a". With all cells
    // masked both fit, and no signal is sent. "è" takes two bytes in UTF-8 but one cell, so
    // positions count characters, not bytes.
    const std::vector<Case> cases = {
        {{{"m", SemanticCharState::typedOk, false}, cursorMasked, masked}, 1, {{"\u00E8", "x"}}},
        {{{"c", SemanticCharState::typedOk, false}, cursorMasked, masked}, 1, {{"a", "x"}}},
        {{cursorMasked, masked, masked}, 0, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + ", cursor " + std::to_string(c.cursor));
        wrongKeys.clear();
        session = std::make_shared<FakeSession>();
        open(c.cells, c.cursor, "cat", "m\u00E8o", qwcore::StepKind::typeBilingual);
        qwcore::StepTransitionOutput reply;
        reply.effects = {wrongSfx};
        session->replies = {reply};
        store->send(qwcore::InputEvent::character("x"));
        EXPECT_EQ(wrongKeys, c.expected);
    }
}

TEST_F(StudyStoreTest, MirrorsOnlyChanges) {
    open({}, 0, "ab");
    EXPECT_EQ(store->focusTarget(), qwcore::FocusTarget::quizOptions);
    // The spies start after open(), so they count only what the outputs below cause.
    QSignalSpy phase(store.get(), &StudyStore::phaseChanged);
    QSignalSpy feedback(store.get(), &StudyStore::feedbackChanged);
    QSignalSpy finished(store.get(), &StudyStore::finishedChanged);
    QSignalSpy last(store.get(), &StudyStore::lastRecordChanged);

    qwcore::StepTransitionOutput same;
    same.phase = store->phase();
    same.phase->finished = false;
    const StudyEffect shake{StudyEffect::Feedback{qwcore::UiFeedback::shake}};
    // The two shakes are equal, but each must be seen, so each raises the nonce and signals. The
    // two records are equal as well, and there only the first is a change.
    same.effects = {shake, shake, StudyEffect{StudyEffect::PersistAttempt{{}}},
                    StudyEffect{StudyEffect::PersistAttempt{{}}}};
    store->apply(same);
    EXPECT_EQ(phase.count(), 0);
    EXPECT_EQ(feedback.count(), 2);
    EXPECT_EQ(store->feedback().shakeNonce, 2);
    EXPECT_EQ(last.count(), 1);

    qwcore::StepTransitionOutput end;
    // No phase part here: the effect alone has to mark the store as finished.
    end.effects = {StudyEffect{StudyEffect::SessionFinished{}}};
    store->apply(end);
    EXPECT_TRUE(store->finished());
    EXPECT_EQ(finished.count(), 1);
    store->send(qwcore::InputEvent::character("a")); // dropped: no reply queued
    EXPECT_EQ(session->sends, 0);
}

TEST_F(StudyStoreTest, BilingualRowsFollowTheStep) {
    open({}, 0, "ab");
    QSignalSpy rows(store.get(), &StudyStore::bilingualRowsChanged);
    session->rows = {{CharCell{"a", SemanticCharState::cursor, false}}};
    qwcore::StepTransitionOutput toBilingual;
    toBilingual.phase = store->phase();
    toBilingual.phase->step->kind = qwcore::StepKind::typeBilingual;
    // The first output enters the bilingual step, so the rows are fetched, differ from the empty
    // ones and are signalled. The empty output after it fetches them again, finds them equal and
    // stays silent: two calls, one signal.
    store->apply(toBilingual);
    store->apply({});
    EXPECT_EQ(session->rowCalls, 2);
    EXPECT_EQ(rows.count(), 1);
    qwcore::StepTransitionOutput leave;
    leave.phase = store->phase();
    // Without a step the rows are emptied without asking the session, so the call count stays at 2
    // while the signal count rises to 2. The empty output that follows changes neither.
    leave.phase->step.reset();
    store->apply(leave);
    store->apply({});
    EXPECT_TRUE(store->bilingualRows().empty());
    EXPECT_EQ(rows.count(), 2);
    EXPECT_EQ(session->rowCalls, 2);
}

// A screen that closes when the round ends drops the store from a slot while the store is still
// applying the output that ended it: the store lives on to the end of that output and is deleted
// by the event loop.
TEST_F(StudyStoreTest, ASlotMayDropTheLastOwnerWhileTheStoreIsApplying) {
    // Deferred deletion needs an application object. It is static so that it lasts beyond this
    // test, and so are argc and argv, which QCoreApplication refers to for as long as it exists.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "StudyTests";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    open({}, 0, "ab");
    // A QPointer becomes null when its object is destroyed but does not keep it alive, so it can
    // watch the store without owning it.
    const QPointer<StudyStore> alive = store.get();
    bool runnerFinished = false;
    QObject::connect(store->effects().get(), &EffectRunner::finished,
                     [&] { runnerFinished = true; });
    // The fixture's pointer is the only lasting owner, so this slot lets go of the store while
    // apply() is still running.
    QObject::connect(store.get(), &StudyStore::finishedChanged, [&] { store.reset(); });

    qwcore::StepTransitionOutput end;
    // Phase, display and two effects in one output, so the checks afterwards can show that each
    // part was taken in despite the drop.
    end.phase = store->phase();
    end.phase->finished = true;
    end.display = store->display();
    end.display->hint = 3;
    end.effects = {StudyEffect{StudyEffect::Feedback{qwcore::UiFeedback::pop}},
                   StudyEffect{StudyEffect::SessionFinished{}}};
    // Called through alive, since store is empty by the time apply() returns.
    alive->apply(end);

    EXPECT_FALSE(store);
    EXPECT_TRUE(runnerFinished);
    // An assert, because the next lines dereference the pointer.
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->display().hint, 3);
    EXPECT_EQ(alive->feedback().popNonce, 1);
    // No event loop runs in the test, so the pending deletion is delivered by hand; only then may
    // the store be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}
