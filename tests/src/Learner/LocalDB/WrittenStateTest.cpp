/*
 * Checks the digests by which WrittenState remembers what was last written. Small builders make
 * fixed records, and the digest tests change one field of a fresh copy and expect another digest.
 * The patch test starts from state(), lets a case edit a copy and return a SavePatch, lays the
 * patch over the kept digests, and compares them with digests taken directly from the edited copy.
 * The last test checks that lists are compared by order, length and content.
 */
#include "Learner/LocalDB/WrittenState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using apptypes::Attempt;
using apptypes::AttemptEvent;
using apptypes::Date;
using apptypes::SaveData;
using kqtyping::Seen;
using kqtyping::Stat;
using localdb::digestOf;
using localdb::SavePatch;
using localdb::WrittenState;
using masteryv2::MasteryLogEntry;

namespace {

// The optional fields that the digest test clears are filled here, because clearing an empty one
// would change nothing and the check for a different digest would fail.
Stat record() {
    Stat s;
    s.n = 3;
    s.m = 2;
    s.d = 0.25;
    s.low = 10.0;
    s.fluency = 0.5;
    s.targetHint = 1;
    s.nextAt = 5000.0;
    s.intervalDays = 3.0;
    s.lastGrade = "steady";
    // The first sighting carries its three timing values and the second has none, so the changes
    // below can clear a value on one and set a value on the other.
    s.h = {Seen{1, 2, 1, false, 900, 300, 28}, Seen{2, 0, 0, false}};
    return s;
}

// Only the id and the time vary; two calls with the same arguments must give records that digest
// alike.
Attempt round(std::string id, double at) {
    return Attempt{.id = std::move(id),
                   .unit = "u1",
                   .skill = apptypes::Skill::vocab,
                   .wpm = 30,
                   .acc = 95,
                   .seconds = 60,
                   .at = Date{at},
                   .done = true};
}

// The values go in by position, so this depends on the member order of AttemptEvent.
AttemptEvent attemptEvent(std::string id) {
    return AttemptEvent{std::move(id), "apple", 2, 0, false, 1'700'000'000'000, "v7"};
}

MasteryLogEntry entry(std::string id) {
    return MasteryLogEntry{std::move(id), Date{100}, 1, 2, "0 lỗi", false};
}

// Three memory records let one patch change "apple", erase "cat" and leave "bank" untouched. Two
// outbox events leave one behind when a patch drops one.
SaveData state() {
    SaveData s;
    s.onboarded = true;
    s.progress.history = {round("a", 1), round("b", 2)};
    s.progress.memory = {{"apple", record()}, {"bank", record()}, {"cat", record()}};
    s.progress.nickname = "Mít";
    s.outbox = {attemptEvent("e1"), attemptEvent("e2")};
    s.masteryHistory = {{"apple", {entry("m2"), entry("m1")}}, {"bank", {entry("m3")}}};
    return s;
}

// Compares part by part, so a part added to WrittenState has to be added here too, or the patch
// test would pass without looking at it.
bool same(const WrittenState &a, const WrittenState &b) {
    return a.document == b.document && a.history == b.history && a.outbox == b.outbox &&
           a.memory == b.memory && a.masteryHistory == b.masteryHistory;
}

} // namespace

// A field the digest leaves out would be a change the store never writes.
TEST(WrittenState, EveryFieldOfARecordChangesItsDigest) {
    // Each change touches one thing, and its name is printed on failure. The "absent" rows clear
    // an optional, so having no value must digest differently from the value held. "sighting wpm
    // set" goes from absent to 0, which catches a digest that takes a missing value as 0.
    const std::vector<std::pair<const char *, std::function<void(Stat &)>>> statChanges{
        {"n", [](Stat &s) { s.n += 1; }},
        {"m", [](Stat &s) { s.m += 1; }},
        {"d", [](Stat &s) { s.d = 0.5; }},
        {"low", [](Stat &s) { s.low = 11.0; }},
        {"low absent", [](Stat &s) { s.low.reset(); }},
        {"fluency", [](Stat &s) { s.fluency = 0.75; }},
        {"targetHint", [](Stat &s) { s.targetHint = 2; }},
        {"targetHint absent", [](Stat &s) { s.targetHint.reset(); }},
        {"nextAt", [](Stat &s) { s.nextAt = 6000.0; }},
        {"intervalDays", [](Stat &s) { s.intervalDays = 4.0; }},
        {"lastGrade", [](Stat &s) { s.lastGrade = "shaky"; }},
        {"lastGrade absent", [](Stat &s) { s.lastGrade.reset(); }},
        {"a sighting more",
         [](Stat &s) {
             s.h.push_back(Seen{3, 0, 0, false});
         }},
        {"a sighting less", [](Stat &s) { s.h.pop_back(); }},
        {"sightings swapped", [](Stat &s) { std::swap(s.h[0], s.h[1]); }},
        {"sighting at", [](Stat &s) { s.h[1].at = 2.5; }},
        {"sighting hint", [](Stat &s) { s.h[1].hint = 1; }},
        {"sighting errs", [](Stat &s) { s.h[1].errs = 2; }},
        {"sighting skipped", [](Stat &s) { s.h[1].skipped = true; }},
        {"sighting ms", [](Stat &s) { s.h[0].setMs(901); }},
        {"sighting ms absent", [](Stat &s) { s.h[0].setMs(std::nullopt); }},
        {"sighting firstMs", [](Stat &s) { s.h[0].setFirstMs(0); }},
        {"sighting wpm", [](Stat &s) { s.h[0].setWpm(29); }},
        {"sighting wpm set", [](Stat &s) { s.h[1].setWpm(0); }},
    };
    // Two records built separately must digest alike. Without this check a digest that varied from
    // call to call would pass the inequality checks that follow.
    const Stat base = record();
    EXPECT_EQ(digestOf(base), digestOf(record()));
    for (const auto &[name, change] : statChanges) {
        // A new copy for each change keeps the changes from adding up, so a failure points at one
        // field.
        Stat changed = base;
        change(changed);
        EXPECT_NE(digestOf(changed), digestOf(base)) << name;
    }

    // The time moves from 1 to 1.5, so a digest that dropped the fraction would fail here.
    const std::vector<std::pair<const char *, std::function<void(Attempt &)>>> roundChanges{
        {"id", [](Attempt &a) { a.id = "z"; }},
        {"unit", [](Attempt &a) { a.unit = "u2"; }},
        {"skill", [](Attempt &a) { a.skill = apptypes::Skill::grammar; }},
        {"wpm", [](Attempt &a) { a.wpm = 31; }},
        {"acc", [](Attempt &a) { a.acc = 94; }},
        {"seconds", [](Attempt &a) { a.seconds = 59; }},
        {"at", [](Attempt &a) { a.at = Date{1.5}; }},
        {"done", [](Attempt &a) { a.done = false; }},
    };
    for (const auto &[name, change] : roundChanges) {
        Attempt changed = round("a", 1);
        change(changed);
        EXPECT_NE(digestOf(changed), digestOf(round("a", 1))) << name;
    }

    // The time moves by 1 on a thirteen-digit value, so it cannot be rounded on its way into the
    // digest.
    const std::vector<std::pair<const char *, std::function<void(AttemptEvent &)>>> eventChanges{
        {"id", [](AttemptEvent &e) { e.id = "e9"; }},
        {"ref", [](AttemptEvent &e) { e.ref = "bank"; }},
        {"hint", [](AttemptEvent &e) { e.hint = 3; }},
        {"errs", [](AttemptEvent &e) { e.errs = 1; }},
        {"skipped", [](AttemptEvent &e) { e.skipped = true; }},
        {"at", [](AttemptEvent &e) { e.at += 1; }},
        {"configVersion", [](AttemptEvent &e) { e.configVersion.reset(); }},
    };
    for (const auto &[name, change] : eventChanges) {
        AttemptEvent changed = attemptEvent("e1");
        change(changed);
        EXPECT_NE(digestOf(changed), digestOf(attemptEvent("e1"))) << name;
    }

    // The two levels are changed in separate rows, so leaving out either one shows up under its
    // own name.
    const std::vector<std::pair<const char *, std::function<void(MasteryLogEntry &)>>> entryChanges{
        {"id", [](MasteryLogEntry &e) { e.id = "m9"; }},
        {"at", [](MasteryLogEntry &e) { e.at = Date{101}; }},
        {"fromLevel", [](MasteryLogEntry &e) { e.fromLevel = 0; }},
        {"toLevel", [](MasteryLogEntry &e) { e.toLevel = 3; }},
        {"reason", [](MasteryLogEntry &e) { e.reason = "1 lỗi"; }},
        {"isManual", [](MasteryLogEntry &e) { e.isManual = true; }},
    };
    for (const auto &[name, change] : entryChanges) {
        MasteryLogEntry changed = entry("m1");
        change(changed);
        EXPECT_NE(digestOf(changed), digestOf(entry("m1"))) << name;
    }
}

// Texts are taken with their length: neither the padding of a text's last bytes nor where one
// text ends and the next begins can make two records read alike.
TEST(WrittenState, TextsAreTakenWithTheirLength) {
    Stat a = record();
    Stat b = record();
    a.lastGrade = "ab";
    // The explicit length 3 keeps the NUL in the string; built from the bare literal it would stop
    // at "ab" and equal the other text.
    b.lastGrade = std::string("ab\0", 3);
    EXPECT_NE(digestOf(a), digestOf(b));
    // Joined without lengths, "ab" with "c" and "a" with "bc" both give "abc".
    Attempt one = round("ab", 1);
    one.unit = "c";
    Attempt two = round("a", 1);
    two.unit = "bc";
    EXPECT_NE(digestOf(one), digestOf(two));
}

// After each write the writer lays the patch over what it keeps; that must be what it would keep
// of the state the patch leads to, or a later change is compared with the wrong rows.
TEST(WrittenState, APatchLaidOverIsTheStateItLeadsTo) {
    // Each function edits the state it is given into the state after the change, and returns the
    // patch meant to lead there. The two must agree, as the edited state supplies the expected
    // digests.
    const std::vector<std::pair<const char *, std::function<SavePatch(SaveData &)>>> cases{
        {"document",
         [](SaveData &s) {
             s.prefs.rate = 1.5;
             s.lastSync = Date{9};
             SavePatch p;
             p.document = s;
             return p;
         }},
        {"one record changed, one added, one gone",
         [](SaveData &s) {
             s.progress.memory["apple"].n = 9;
             s.progress.memory["dog"] = record();
             s.progress.memory.erase("cat");
             // A key with a value replaces or adds that record, and a key with nullopt removes it.
             // "bank" is not named, so its kept digest has to stay.
             SavePatch p;
             p.memory = {{"apple", s.progress.memory["apple"]},
                         {"dog", s.progress.memory["dog"]},
                         {"cat", std::nullopt}};
             return p;
         }},
        {"the whole memory",
         [](SaveData &s) {
             s.progress.memory.erase("apple");
             s.progress.memory["zebra"] = record();
             SavePatch p;
             // A whole memory has no nullopt marks: "apple" is gone only because the map lacks it,
             // so laying the patch must drop kept rows that the map does not hold.
             p.allMemory = s.progress.memory;
             return p;
         }},
        {"history",
         [](SaveData &s) {
             s.progress.history = {round("b", 2), round("c", 3)};
             SavePatch p;
             p.history = s.progress.history;
             return p;
         }},
        {"outbox: two added, one sent",
         [](SaveData &s) {
             s.outbox = {attemptEvent("e2"), attemptEvent("e3"), attemptEvent("e4")};
             SavePatch p;
             // Starting from e1, e2, dropping one from the front leaves e2, and adding e3 and e4
             // gives e2, e3, e4. Dropping from the back would keep e1 instead.
             p.outboxAdded = {attemptEvent("e3"), attemptEvent("e4")};
             p.outboxDropped = 1;
             return p;
         }},
        {"outbox whole",
         [](SaveData &s) {
             s.outbox = {attemptEvent("e7")};
             SavePatch p;
             // Here the list replaces the kept outbox outright, with no count of dropped events.
             p.outbox = s.outbox;
             return p;
         }},
        {"mastery history of one item, another gone",
         [](SaveData &s) {
             s.masteryHistory["apple"].insert(s.masteryHistory["apple"].begin(), entry("m4"));
             s.masteryHistory.erase("bank");
             SavePatch p;
             // The patch carries the full list for "apple", not just the entry put at its front,
             // since a list is replaced as one value.
             p.masteryHistory = {{"apple", s.masteryHistory["apple"]}, {"bank", std::nullopt}};
             return p;
         }},
        {"every part",
         [](SaveData &s) {
             // An emptied memory inside a whole patch must clear the kept records, and not pass
             // for a part that did not change.
             s.progress.memory.clear();
             s.masteryHistory = {{"cat", {entry("m5")}}};
             return SavePatch::whole(s);
         }},
    };
    for (const auto &[name, make] : cases) {
        SaveData before = state();
        // The digests are taken before the edit, as they would stand after the previous write.
        WrittenState kept = WrittenState::of(before);
        SaveData after = before;
        // The call fills in both sides: it edits "after" through the reference and returns the
        // patch, so "after" must not be read before this line.
        const SavePatch patch = make(after);
        kept.lay(patch);
        EXPECT_TRUE(same(kept, WrittenState::of(after))) << name;
    }
}

TEST(WrittenState, HistoryAndOutboxCompareInOrder) {
    const SaveData s = state();
    const WrittenState kept = WrittenState::of(s);
    EXPECT_TRUE(kept.sameHistory(s.progress.history));
    EXPECT_TRUE(kept.sameOutbox(s.outbox));
    // The same two rounds in the other order count as a change.
    auto swapped = s.progress.history;
    std::swap(swapped[0], swapped[1]);
    EXPECT_FALSE(kept.sameHistory(swapped));
    // A list that is only the beginning of the kept one must not pass as the same.
    auto shorter = s.outbox;
    shorter.pop_back();
    EXPECT_FALSE(kept.sameOutbox(shorter));
    // The id stays "e2" and only errs goes from 0 to 4, so comparing ids alone would miss it.
    auto changed = s.outbox;
    changed[1].errs = 4;
    EXPECT_FALSE(kept.sameOutbox(changed));
}
