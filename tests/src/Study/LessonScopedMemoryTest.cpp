// Handing the engine only the memory records a lesson can touch must not change what the learner
// ends up with: the same outputs, and the same saved memory once the returned records are merged.
#include "QWCore/Handles.h"
#include "Study/CoreBridge.h"
#include "support/ScriptedLearner.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <variant>

using namespace study;
using kqtyping::Seen;
using kqtyping::Seg;
using kqtyping::Stat;
namespace cb = study::CoreBridge;

namespace kqtyping {
// Readable failure messages: a record as its JSON text.
void PrintTo(const Stat &stat, std::ostream *os) {
    *os << nlohmann::json(stat).dump();
}
} // namespace kqtyping

namespace {

// Times in this test are in milliseconds, so day offsets are multiples of this.
constexpr double kDay = 86'400'000.0;
constexpr double kStart = 1.8e12;

// Builds a plausible record from the count n, the level m, the difficulty-like value d and the
// last time. The history has one entry a day and at most 12: for n = 3 the entries lie two days
// before, one day before and at lastAt.
Stat learnt(std::int64_t n, std::int64_t m, double d, double lastAt) {
    Stat s;
    s.n = n;
    s.m = m;
    s.d = d;
    for (std::int64_t i = 0; i < std::min<std::int64_t>(n, 12); ++i)
        s.h.push_back(Seen{lastAt - double(n - 1 - i) * kDay, std::int32_t(i % 4),
                           std::int32_t(i % 3), false, std::int32_t(1800 + i * 10), 400,
                           std::int32_t(30 + i)});
    s.lastGrade = m >= 3 ? "fluent" : "steady";
    s.fluency = 0.25 + 0.1 * double(m);
    s.intervalDays = double(m + 1);
    // The interval grows with m: at m = 2 it is 3 days, so the next time is lastAt plus 3 days.
    s.nextAt = lastAt + s.intervalDays.value() * kDay;
    if (m >= 2)
        s.low = lastAt - 3 * kDay;
    // Falls from 3 at m = 0 to 0 at m = 3 and stays there for higher values.
    s.targetHint = 3 - std::min<std::int64_t>(m, 3);
    return s;
}

Seg seg(const std::string &en, const std::string &vi, std::optional<std::string> ref) {
    Seg s;
    s.en = en;
    s.vi = vi;
    s.ref = std::move(ref);
    return s;
}

// One segment per paragraph. The two without a ref are known by lesson key and position,
// "U07-p-u2#2" and "U07-p-u2#5", and the two "Don't stop now" segments share the ref p-stop, so
// one record serves both.
kqtyping::Lesson phraseLesson() {
    kqtyping::Lesson lesson;
    lesson.key = "U07-p-u2";
    for (Seg s : {seg("a well-known café", "một quán cà phê nổi tiếng", "p-cafe"),
                  seg("Don't stop now", "Đừng dừng lại bây giờ", "p-stop"),
                  seg("the river bank", "bờ sông", std::nullopt),
                  seg("an old friend", "một người bạn cũ", "p-friend"),
                  seg("Don't stop now", "Đừng dừng lại", "p-stop"), // repeated item
                  seg("ripe apples", "táo chín", std::nullopt)})
        lesson.paras.push_back({s});
    return lesson;
}

// Many unrelated items and words, some of the lesson's items and the records of their words.
std::map<std::string, Stat> savedMemory() {
    std::map<std::string, Stat> saved;
    // The running number keeps the 400 keys distinct, while the remainders vary count, level and
    // age. For i = 11 the key is "U02-v-u11", which the test also uses as a manual entry outside
    // the lesson.
    for (int i = 0; i < 400; ++i)
        saved["U0" + std::to_string(i % 9) + "-v-u" + std::to_string(i)] =
            learnt(1 + i % 14, i % 5, (i % 7) / 10.0, kStart - double(i % 20) * kDay);
    // None of these is a word of the lesson, although two of them contain its "now" and "bank".
    for (const char *w : {"w:dog", "w:cat", "w:running", "w:now_here", "w:bank_note"})
        saved[w] = learnt(4, 2, 0.3, kStart - 5 * kDay);
    saved["p-cafe"] = learnt(6, 3, 0.1, kStart - 4 * kDay);
    saved["U07-p-u2#2"] = learnt(2, 1, 0.5, kStart - 2 * kDay);
    saved["p-friend"] = learnt(12, 4, 0.05, kStart - 9 * kDay);
    // Words the lesson does use. "café" is looked up as w:cafe, without the accent, and
    // "well-known" stays one word.
    for (const char *w : {"w:well-known", "w:cafe", "w:stop", "w:now", "w:river", "w:friend"})
        saved[w] = learnt(3, 1, 0.4, kStart - 3 * kDay);
    return saved;
}

const std::map<int, int> kHintsShown = {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}};

// A persisted attempt marks the point at which a turn's memory is merged into the saved one.
bool persists(const qwcore::StepTransitionOutput &out) {
    for (const auto &e : out.effects)
        if (std::holds_alternative<qwcore::StudyEffect::PersistAttempt>(e.value))
            return true;
    return false;
}

} // namespace

// Runs two sessions in step that differ only in the memory text they start from, the whole or the
// lesson's share, and compares them before and after each input.
TEST(LessonScopedMemory, SameOutputsAndSameSavedMemoryAsTheWholeMemory) {
    const kqtyping::Lesson lesson = phraseLesson();
    const cb::LessonJSON doc = cb::lessonJSON(lesson, "phrase", {});
    // The first entry belongs to the lesson's last segment, which has no saved record; the second
    // belongs to an item outside the lesson.
    const std::map<std::string, int> manual = {{"U07-p-u2#5", 3}, {"U02-v-u11", 5}};
    const std::map<std::string, Stat> saved = savedMemory();

    const std::set<std::string> keys = cb::memoryKeys(doc.segs);
    const std::string whole = cb::memoryJSON(saved, manual);
    const std::string scoped = cb::memoryJSON(saved, manual, keys);
    // Keeps the comparison meaningful: if scoping let nearly everything through, the two sessions
    // would agree without proving anything.
    ASSERT_LT(scoped.size() * 20, whole.size()) << "the lesson's share should be small";
    // "U07-p-u2#5" is only in the manual map, so finding it shows that manual entries are kept for
    // lesson keys without a saved record.
    for (const char *k : {"p-cafe", "U07-p-u2#2", "p-friend", "U07-p-u2#5", "w:stop", "w:cafe"})
        EXPECT_NE(scoped.find(std::string("\"") + k + "\""), std::string::npos) << k;

    const auto config = qwcore::StudyConfigHandle::resolve(
        std::nullopt,
        cb::overridesJSON(true, true, true, true, true, false, "telex", false, kHintsShown, {}));
    // Same seed, device and start time for both, which leaves the memory as the only possible
    // cause of a difference.
    const std::uint64_t seed = cb::seed(lesson.key, "2027-01-15");
    qwcore::StudySessionHandle a(config, doc.json, whole, 180.0, "desk-1", seed, kStart);
    qwcore::StudySessionHandle b(config, doc.json, scoped, 180.0, "desk-1", seed, kStart);
    ASSERT_EQ(a.initialOutput(), b.initialOutput());

    std::map<std::string, Stat> savedA = saved, savedB = saved;
    std::set<qwcore::StepKind> kinds;
    int turns = 0;
    double now = kStart + 1000;
    for (int i = 0; i < 5000 && !a.finished(); ++i) {
        const qwcore::StepSnapshot snap = a.snapshot();
        // The input is worked out from a alone and sent to both, so b has to be in the same state
        // first.
        ASSERT_EQ(snap, b.snapshot()) << "after " << i << " inputs";
        if (snap.phase.step)
            kinds.insert(snap.phase.step->kind);
        const qwcore::InputEvent input = testsupport::nextInput(snap.phase, snap.typing);
        // Uneven but repeatable gaps between 120 and 519 ms: input 0 adds 120, input 1 adds 157
        // and input 11 adds 127.
        now += 120 + (i * 37) % 400;
        const qwcore::StepTransitionOutput outA = a.send(input, now);
        ASSERT_EQ(outA, b.send(input, now)) << "input " << i;
        if (persists(outA)) {
            ++turns;
            // The merge goes onto the full saved map, because b returns records for its share only
            // and the rest must survive.
            savedA = cb::mergeMemory(savedA, cb::memory(a.memoryJson()).stats);
            savedB = cb::mergeMemory(savedB, cb::memory(b.memoryJson()).stats);
            ASSERT_EQ(savedA, savedB) << "after turn " << turns;
            EXPECT_EQ(a.baselineCpm(), b.baselineCpm());
        }
    }
    ASSERT_TRUE(a.finished());
    EXPECT_TRUE(b.finished());
    EXPECT_EQ(a.attempts(), b.attempts());
    // One turn for each of the six segments would give exactly 6, so the run has to go beyond a
    // single pass.
    EXPECT_GT(turns, 6);
    EXPECT_TRUE(kinds.contains(qwcore::StepKind::typeEn));
    EXPECT_TRUE(kinds.contains(qwcore::StepKind::typeVi));

    // The lesson was learnt: its items and words changed, everything else stayed as saved.
    EXPECT_EQ(savedA, savedB);
    EXPECT_NE(savedB.at("p-cafe"), saved.at("p-cafe"));
    EXPECT_NE(savedB.at("w:stop"), saved.at("w:stop"));
    // Neither this key nor w:apples was in the saved memory, so both were written during the
    // lesson.
    EXPECT_TRUE(savedB.contains("U07-p-u2#5"));
    EXPECT_TRUE(savedB.contains("w:apples"));
    for (const auto &[ref, stat] : saved) {
        if (!keys.contains(ref)) {
            // at() throws if the record was lost, so this catches a dropped record as well as a
            // changed one.
            EXPECT_EQ(savedB.at(ref), stat) << ref;
        }
    }
    for (const auto &[ref, stat] : savedB) {
        if (!saved.contains(ref)) {
            // A record written outside the keys would be one the scoped session could not have
            // been given at the start, even if it had been saved.
            EXPECT_TRUE(keys.contains(ref)) << ref << " written outside the lesson's keys";
        }
    }
}
