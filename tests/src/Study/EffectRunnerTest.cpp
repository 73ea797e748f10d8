/*
 * Feeds lists of study effects to an EffectRunner whose audio, storage and timers are fakes, then
 * checks what reached them. Speech waits in the manual timer queue until a test calls fireAll,
 * while stops and sound effects enter the same audio log at once, so the log shows the real order
 * of both. The fixture owns the services and the source, which lets a test take one away by
 * resetting its pointer. An exit lasts for the life of a runner, so tests that go on after one
 * need a new runner.
 */
#include "Study/EffectRunner.h"

#include <gtest/gtest.h>

#include "support/ManualTimers.h"

using namespace study;
using qwcore::StudyEffect;

namespace {

// All three calls share one log, because the tests compare the order of stops against plays and
// sounds, not just their number.
struct FakeAudio : AudioService {
    std::vector<std::string> log;
    void play(const std::string &, const std::string &text, float) override {
        log.push_back("play " + text);
    }
    void sfx(qwcore::SfxKind k) override { log.push_back("sfx " + std::to_string(int(k))); }
    void stop() override { log.push_back("stop"); }
};

struct FakeStorage : StorageService {
    std::vector<std::string> persisted;
    // An entry is nullopt when the change came without an attempt record, which keeps "no record"
    // apart from a record with an empty itemRef.
    std::vector<std::optional<std::string>> masteryRecords;
    void persist(const qwcore::AttemptRecord &r,
                 const std::shared_ptr<qwcore::StudySessionHandle> &) override {
        persisted.push_back(r.itemRef);
    }
    void masteryChanged(const std::string &, qwcore::MasteryStage, qwcore::MasteryStage, bool,
                        const std::optional<qwcore::AttemptRecord> &r) override {
        masteryRecords.push_back(r ? std::optional(r->itemRef) : std::nullopt);
    }
};

// A live source may still have no session. The runner must store records in that case too, with a
// null handle.
struct FakeSource : EffectSource {
    std::shared_ptr<qwcore::StudySessionHandle> session() const override { return nullptr; }
};

StudyEffect play(std::string text) {
    return {StudyEffect::PlayAudio{"r", std::move(text), 1.0f}};
}
StudyEffect persist(std::string ref) {
    qwcore::AttemptRecord r;
    r.itemRef = std::move(ref);
    return {StudyEffect::PersistAttempt{r}};
}
const StudyEffect cancel{StudyEffect::CancelPending{}};
const StudyEffect exitReq{StudyEffect::ExitRequested{}};

struct Fixture : ::testing::Test {
    testsupport::ManualTimers timers;
    std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
    std::shared_ptr<FakeStorage> storage = std::make_shared<FakeStorage>();
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    // Members are initialised in declaration order and make() reads the four above, so runner has
    // to stay last.
    std::shared_ptr<EffectRunner> runner = make();
    std::shared_ptr<EffectRunner> make() {
        return std::make_shared<EffectRunner>(
            EffectRunner::Services{audio, storage, 150, timers.scheduler()}, source);
    }
};

} // namespace

using EffectRunnerTest = Fixture;

TEST_F(EffectRunnerTest, SpeechAndCancelling) {
    struct Case {
        std::vector<std::vector<StudyEffect>> outputs;
        std::vector<std::string> heard; // after every timer fired
    };
    // In the first case the cancel silences the audio at once, so "stop" is logged before "play a"
    // even though a comes first in the list; both plays wait for their timers. In the second, a
    // was scheduled by an earlier run, so the cancel drops it and only b is heard.
    const std::vector<Case> cases = {
        // A reading finishing a step survives the next step's cancel in the same output.
        {{{play("a"), cancel, play("b")}}, {"stop", "play a", "play b"}},
        // A cancel cancels what earlier outputs scheduled.
        {{{play("a")}, {cancel, play("b")}}, {"stop", "play b"}},
        // An exit cancels everything, and nothing is scheduled after it.
        {{{play("a"), exitReq, play("b")}}, {"stop"}},
        {{{exitReq}, {play("c")}}, {"stop"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        timers.queue.clear();
        audio->log.clear();
        // A new runner for each case: the exit in the third case would otherwise silence the
        // fourth before its own exit was tried.
        runner = make();
        for (const auto &out : c.outputs)
            runner->run(out);
        // Checked before firing, while the entries are still queued: each must carry the delay of
        // 150 given in Services.
        for (const auto &t : timers.queue)
            EXPECT_EQ(t.first, 150);
        timers.fireAll();
        EXPECT_EQ(audio->log, c.heard);
        EXPECT_EQ(runner->pendingTaskCount(), 0u);
    }
}

TEST_F(EffectRunnerTest, PendingCountAndGoneRunner) {
    runner->run({play("a")});
    EXPECT_EQ(runner->pendingTaskCount(), 1u);
    runner->cancelAll();
    EXPECT_EQ(runner->pendingTaskCount(), 0u);
    runner->run({play("b")});
    // The queued task for b outlives the runner. Firing it must neither play b nor touch the
    // destroyed runner, so the log keeps only the stop from cancelAll.
    runner.reset();
    timers.fireAll();
    EXPECT_EQ(audio->log, (std::vector<std::string>{"stop"}));
}

TEST_F(EffectRunnerTest, RecordsAndMasteryChanges) {
    const StudyEffect changedA{StudyEffect::MasteryChanged{"a", 1, 2, false}};
    // The first change follows a's own record and carries it. The second comes after b's record
    // and is handed none, since a record of b must not be passed off as the reason for a change of
    // a.
    runner->run({persist("a"), changedA, persist("b"), changedA});
    EXPECT_EQ(storage->persisted, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(storage->masteryRecords,
              (std::vector<std::optional<std::string>>{"a", std::nullopt}));

    source.reset(); // the store is gone: the record is remembered but not stored
    runner->run({persist("c"), StudyEffect{StudyEffect::MasteryChanged{"c", 0, 1, true}}});
    // Still the two from before: c was not stored, yet the mastery change below carries its
    // record.
    EXPECT_EQ(storage->persisted.size(), 2u);
    EXPECT_EQ(storage->masteryRecords.back(), "c");
}

// The host's callbacks may close the screen that owns the store and so the runner; the rest of
// the list still runs, on a runner that lives until it is done.
TEST_F(EffectRunnerTest, AnOwnerLettingGoInACallbackDoesNotCutTheListShort) {
    auto owner = make();
    // Called through a raw pointer because the slot below empties owner, the only strong
    // reference, in the middle of run().
    EffectRunner *runnerItself = owner.get();
    QObject::connect(owner.get(), &EffectRunner::finished, [&] { owner.reset(); });
    runnerItself->run({StudyEffect{StudyEffect::SessionFinished{}},
                       StudyEffect{StudyEffect::Sfx{qwcore::SfxKind::correct}}, persist("a")});
    EXPECT_FALSE(owner);
    // Finishing logs the stop and triggers the slot; "sfx 1" can only follow if the run went on
    // after owner was reset.
    EXPECT_EQ(audio->log, (std::vector<std::string>{"stop", "sfx 1"}));
}

TEST_F(EffectRunnerTest, CallbacksAndNoServices) {
    std::vector<std::string> calls;
    auto bare = std::make_shared<EffectRunner>(
        EffectRunner::Services{{}, {}, 150, timers.scheduler()}, std::weak_ptr<EffectSource>{});
    // Nothing to assert here: with no services and an expired source, the run just has to get
    // through both effects.
    bare->run({persist("a"), StudyEffect{StudyEffect::SessionFinished{}}});
    QObject::connect(bare.get(), &EffectRunner::exitRequested,
                     [&] { calls.push_back(bare->exited() ? "exit after flag" : "exit"); });
    bare->run({StudyEffect{StudyEffect::Sfx{qwcore::SfxKind::correct}}, exitReq});
    EXPECT_EQ(calls, (std::vector<std::string>{"exit after flag"}));

    QObject::connect(runner.get(), &EffectRunner::finished, [&] { calls.push_back("finished"); });
    runner->run({StudyEffect{StudyEffect::Sfx{qwcore::SfxKind::wrong}},
                 StudyEffect{StudyEffect::SessionFinished{}}});
    // The bare runner had no audio, so its sound is not in this log. Finishing stops the audio
    // but, unlike an exit, leaves exited() false.
    EXPECT_EQ(audio->log, (std::vector<std::string>{"sfx 2", "stop"}));
    EXPECT_EQ(calls.back(), "finished");
    EXPECT_FALSE(runner->exited());
}
