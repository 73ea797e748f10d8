/*
 * Follows study rounds through the coordinator: opening a host, finishing, storing the attempt,
 * and deriving the results, mastery changes and events shown afterwards. Rounds come in through a
 * host's finish() or straight through complete(), and the stored attempts are read back with plain
 * SQL, after a wait or flush() because writing may run off the caller's turn. Other tests cover
 * the start choices, stages set by hand, and the settings document for a review. The self-rating
 * log is checked both through the coordinator and on its own, from text and from a growing file.
 */
#include "CoordinatorFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "App/StudyHost/StudyHost.h"

using apptypes::Skill;
using coordinatortest::CoordinatorFixture;

namespace {

// The order of the fields has to match the SELECT and the braced push_back in attemptRows(), which
// fills them by position.
struct AttemptRow {
    std::string unit;
    std::string skill;
    long long seconds = -1;
    bool done = false;
};

// Opens the database read-only, so a missing file is not created by looking at it. When opening or
// preparing fails, st stays null, the loop is skipped and the result is empty; SQLite accepts null
// in both cleanup calls.
std::vector<AttemptRow> attemptRows(const QString &path) {
    std::vector<AttemptRow> rows;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    // Without an ORDER BY the order of rows is not promised, so index a result only when it holds
    // a single row.
    sqlite3_prepare_v2(db, "SELECT unit, skill, seconds, done FROM attempt", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        rows.push_back({reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                        reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
                        sqlite3_column_int64(st, 2), sqlite3_column_int(st, 3) != 0});
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Leaves out session_start because whether it is queued depends on the environment, and the tests
// compare the remaining events exactly.
std::vector<std::string> funnelEvents(const app::AppCoordinator &app) {
    std::vector<std::string> events;
    for (const auto &r : app.funnel().queue())
        if (r.event != "session_start") // queued at start outside a test host
            events.push_back(r.event);
    return events;
}

// Gives empty bytes for a file that cannot be opened, the same as for an empty one.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using Study = CoordinatorFixture;

TEST_F(Study, AFinishedRoundIsStoredBeforeItsResultShows) {
    auto app = make();
    auto host = app->openStudy("U03-v-u1", Skill::vocab);
    ASSERT_TRUE(host);
    EXPECT_EQ(app->study(), host);
    // Set by hand so that the check after the round can show that finishing clears it.
    app->setActiveNewBatchUnit("U03-v-u1");

    host->finish(); // the session's end: the host reports the round to the coordinator
    // A slow disk shows the result once the round is written, the event loop running meanwhile.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return app->screen() == app::Screen::result("U03-v-u1", Skill::vocab); }));
    EXPECT_FALSE(app->pending());
    EXPECT_FALSE(app->activeNewBatchUnit());
    ASSERT_TRUE(app->lastResult());
    EXPECT_TRUE(app->lastResult()->done);
    EXPECT_TRUE(app->save().dirty);
    // The key is the skill followed by the unit, the reverse of a host's lessonKey(), which puts
    // the unit first.
    EXPECT_TRUE(app->doneSet().contains("vocab:U03-v-u1"));
    // On disk already: complete flushed before showing the result.
    const auto rows = attemptRows(dataFile("vocab.sqlite"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].unit, "U03-v-u1");
    EXPECT_EQ(rows[0].skill, "vocab");
    EXPECT_TRUE(rows[0].done);

    // The host goes with the study screen; the coordinator held it weakly.
    host.reset();
    EXPECT_FALSE(app->study());
}

TEST_F(Study, OnlyTheFirstFinishedRoundRecordsTheFirstLessonEvents) {
    auto app = make();
    // The last value is in milliseconds: 61,999 gives 61 whole seconds below, cut off and not
    // rounded to 62.
    const apptypes::Measure measure{100, 110, 61'999};
    app->complete("U03-v-u1", Skill::vocab, measure, {40, 50}, std::nullopt, {});
    ASSERT_TRUE(app->lastResult());
    EXPECT_EQ(app->lastResult()->seconds, 61);
    EXPECT_EQ(app->lastSeries(), (std::vector<long long>{40, 50}));
    // With neither a recall nor given changes there is nothing to derive a change from.
    EXPECT_TRUE(app->lastRoundChanges().empty());
    const std::vector<std::string> first{"first_lesson_complete", "aha_action"};
    EXPECT_EQ(funnelEvents(*app), first);
    // The last record in the queue is aha_action, and it names the skill of the round that caused
    // it.
    EXPECT_EQ(app->funnel().queue().back().props->at("skill"), "vocab");
    // Another unit and another skill still add no events: first means the learner's first round,
    // not the first of each lesson or skill.
    app->complete("U03-g-u1", Skill::grammar, measure, {}, std::nullopt, {});
    EXPECT_EQ(funnelEvents(*app), first);
    // The second round's write runs off the caller's turn: counted once it has landed.
    ASSERT_TRUE(app->flush());
    EXPECT_EQ(attemptRows(dataFile("vocab.sqlite")).size(), 2u);
}

TEST_F(Study, ChangesAreDerivedFromTheRecallWhenTheRoundGaveNone) {
    auto app = make();
    // Takes whichever item comes first, so the test does not depend on what the packs contain.
    const std::string known = app->items().begin()->first;
    apptypes::Recall recall;
    // One reference that no item has and one that exists, so the unknown one has to be skipped
    // without losing the other.
    recall.refs = {"missing:1", known};

    app->complete("U03-v-u1", Skill::vocab, {}, {}, recall, {});
    ASSERT_EQ(app->lastRoundChanges().size(), 1u);
    const auto &c = app->lastRoundChanges()[0];
    EXPECT_EQ(c.ref, known);
    EXPECT_EQ(c.title, app->items().at(known).en.toStdString());
    // The item has no history here, so it begins at level 1 and the derived change reports it
    // without a rise.
    EXPECT_EQ(c.fromLevel, 1);
    EXPECT_EQ(c.toLevel, 1);
    EXPECT_EQ(c.reason, "Hoàn thành lượt gõ");
    EXPECT_FALSE(c.nextReviewText.empty());

    // With unknown references only, the list must become empty; the change from the round before
    // may not remain.
    recall.refs = {"missing:1", "missing:2"};
    app->complete("U03-v-u1", Skill::vocab, {}, {}, recall, {});
    EXPECT_TRUE(app->lastRoundChanges().empty());

    // Changes the round gave win over the recall.
    const masteryv2::RoundMasteryChange given{known, "t", 2, 3, "r", "n"};
    app->complete("U03-v-u1", Skill::vocab, {}, {}, recall, {given});
    // The recall still holds only unknown references, so this entry can only come from the given
    // list, and it is passed on unaltered.
    EXPECT_EQ(app->lastRoundChanges(), std::vector<masteryv2::RoundMasteryChange>{given});
}

TEST_F(Study, ABilingualUnitIsOneParagraphOfEveryChunk) {
    auto app = make();
    const auto exercises = app->bilingualExercises("U03-r-u1", Skill::reading, false);
    ASSERT_TRUE(exercises);
    // At least two exercises are needed, or the test could not tell a joined paragraph from a
    // single exercise.
    ASSERT_GE(exercises->size(), 2u);
    std::vector<std::string> refs;
    // Builds the expected segment keys, exercise id and chunk id joined by a hash sign, in reading
    // order.
    for (const auto &e : *exercises)
        for (const auto &chunk : e.chunks)
            refs.push_back(e.id + "#" + std::to_string(chunk.id));

    auto host = app->openStudy("U03-r-u1", Skill::reading);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->lessonKey(), "U03-r-u1:reading");
    // One segment for each chunk. Segments are looked up by key, so two chunks sharing a key would
    // make this count too small.
    ASSERT_EQ(host->segs().size(), refs.size());
    const auto &firstChunk = exercises->front().chunks.front();
    const kqtyping::Seg &seg = host->segs().at(refs.front());
    // The punctuation after a chunk is part of the English text to type, while the Vietnamese text
    // is taken as it is.
    EXPECT_EQ(seg.en, firstChunk.en + firstChunk.punctuationAfter);
    EXPECT_EQ(seg.vi, firstChunk.vi);
    ASSERT_TRUE(seg.q);
    // Only the end is compared, so other text may stand before the prompt.
    EXPECT_TRUE(seg.q->ends_with(exercises->front().promptEn));
}

TEST_F(Study, AUnitWithoutALessonOpensNothing) {
    auto app = make();
    // A working study is opened first and its host kept alive, so that the failed opening below
    // has something to clear.
    auto host = app->openStudy("U03-v-u1", Skill::vocab);
    ASSERT_TRUE(host);
    // A writing unit without exercises falls back to its lesson; without either, nothing.
    EXPECT_FALSE(app->openStudy("NOPE-u1", Skill::writing));
    // The first host still exists, so the coordinator's weak reference did not simply expire: the
    // failed opening itself ended the current study.
    EXPECT_FALSE(app->study());
    EXPECT_TRUE(app->openStudy("U03-v-u1", Skill::writing));
}

TEST_F(Study, TheStartSheetsChoices) {
    auto app = make();
    app->setStartRequest(app::StartRequest{"U03-v-u1", Skill::vocab});
    // A stored level that differs from the requested one, to show that an adaptive start leaves it
    // alone.
    app->update([](apptypes::SaveData &s) { s.prefs.hints["vocab"] = 2; });

    // A hint of -1 asks for adaptive hints: it turns the preference on and is not stored as a
    // level, so vocab keeps its 2.
    app->begin(*app->startRequest(), -1, "gb-voice", false);
    EXPECT_TRUE(app->save().prefs.adaptiveHint);
    EXPECT_EQ(app->save().prefs.hints.at("vocab"), 2);
    EXPECT_EQ(app->save().prefs.voice, "gb-voice");
    EXPECT_FALSE(app->save().prefs.sayShow);
    // Beginning uses up the request, so the start sheet is not left open behind the typing screen.
    EXPECT_FALSE(app->startRequest());
    EXPECT_EQ(app->screen(), app::Screen::typing("U03-v-u1", Skill::vocab));

    // A level from 0 up selects a fixed hint and turns adaptive hints off. The 7 is above the
    // range and is stored as 5.
    app->begin({"U03-g-u1", Skill::grammar}, 7, "gb-voice", true);
    EXPECT_FALSE(app->save().prefs.adaptiveHint);
    EXPECT_EQ(app->save().prefs.hints.at("grammar"), 5);
}

TEST_F(Study, TheSelfRatingLogIsOnlyAppended) {
    auto app = make();
    const QString log = dataFile("self-rate.jsonl");
    app->update([](apptypes::SaveData &s) {
        s.progress.memory["c:1"].m = 2;
        s.progress.memory["c:1"].d = 0.25;
    });
    // The fraction shows that the logged time is cut to whole milliseconds: 123.9 at the end
    // becomes 123.
    now = 1'700'000'000'123.9;
    app->logSelfRate("c:1", 2, 1, 3);
    // Compares the whole file, so key order, number format and the closing line feed are all
    // fixed. The arguments 2, 1 and 3 end up as hint, errs and self; m and d come from the item's
    // memory.
    EXPECT_EQ(readAll(log),
              "{\"at\":1700000000123,\"d\":0.25,\"errs\":1,\"hint\":2,\"m\":2,\"ref\":\"c:1\","
              "\"self\":3}\n");
    // An item without memory is logged with zeros for m and d instead of being skipped.
    app->logSelfRate("c:new", 0, 0, 5);
    const QList<QByteArray> lines = readAll(log).split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty text after the last line feed
    EXPECT_EQ(lines[1], "{\"at\":1700000000123,\"d\":0,\"errs\":0,\"hint\":0,\"m\":0,\"ref\":"
                        "\"c:new\",\"self\":5}");
    // Two lines counted, one of them close: m 2 is stage 3 and matches the rating 3, while m 0 is
    // stage 1 and lies four away from the rating 5.
    EXPECT_EQ(app->selfRateSummary(), (app::SelfRateSummary{2, 1}));
}

TEST_F(Study, ALogThatCannotBeOpenedLosesTheLineAndNothingElse) {
    QDir().mkpath(dataFile("self-rate.jsonl")); // a folder where the file should be
    auto app = make();
    app->logSelfRate("c:1", 0, 0, 3);
    EXPECT_TRUE(QFileInfo(dataFile("self-rate.jsonl")).isDir());
    // A log that cannot be read gives the zero summary, the same as no log.
    EXPECT_EQ(app->selfRateSummary(), app::SelfRateSummary{});
}

TEST(SelfRateSummary, CountsReadableLinesAndCloseRatings) {
    const std::string text = "{\"m\":2,\"self\":3}\n"
                             "{\"m\":0,\"self\":3}\n"
                             "not json\n"
                             "\n"
                             "{\"m\":4,\"self\":5}\n"
                             "{\"m\":1.5,\"self\":2}\n"
                             "{\"self\":2}\n"
                             "[1,2]\n"
                             "{\"m\":7,\"self\":3,\"m\":2}\n"             // the last "m" holds
                             "{\"m\":2,\"self\":{\"x\":3}}\n"             // not an integer
                             "{\"m\":2,\"self\":3,\"x\":[1,{\"m\":9}]}\n" // only the top level
                             "{\"m\":2,\"self\":3} x\n"                   // text after the object
                             "{\"m\":1,\"self\":null}\n"
                             "3\n"
                             "{\"m\":9223372036854775807,\"self\":-9223372036854775807}";
    // A line counts when it is one JSON object with integers m and self at its top level, and is
    // close when self differs from m + 1 by at most 1. Six lines count. Four are close, each
    // comparing 3 with 3 or 5 with 5; the second line compares 1 with 3. The last line counts but
    // is not close, and its extreme values must not overflow the sum or the difference.
    EXPECT_EQ(app::summarizeSelfRates(text), (app::SelfRateSummary{6, 4}));
}

// The summary kept between calls reads what was appended since, and counts a file that was
// rewritten again from its start.
TEST(SelfRateSummary, TheTallyFollowsTheGrowingLog) {
    QTemporaryDir dir;
    const QString path = dir.filePath("self-rate.jsonl");
    enum class Op { append, replace };
    // The steps build on each other: each expected summary covers the whole file as it stands
    // after that step, not just the text added.
    const struct {
        Op op;
        const char *text;
        app::SelfRateSummary expected;
    } steps[] = {
        {Op::append, "", {0, 0}},
        {Op::append, "{\"m\":2,\"self\":3}\n", {1, 1}},
        {Op::append, "{\"m\":0,\"self\":3}\n{\"m\":4,", {2, 1}}, // a line half written
        {Op::append, "\"self\":5}\n", {3, 2}},                   // counted once, whole
        {Op::append, "{\"m\":3,\"self\":4}", {4, 3}},            // no line feed yet
        {Op::append, "", {4, 3}},
        {Op::replace, "{\"m\":1,\"self\":1}\n", {1, 1}}, // shorter: read again
        // As long as before, and longer, but other text: read again.
        {Op::replace, "{\"m\":0,\"self\":5}\n{\"m\":3,\"self\":4}\n", {2, 1}},
        {Op::replace, "{\"m\":0,\"self\":5}\n{\"m\":3,\"self\":2}\n{\"m\":0,\"self\":1}\n", {3, 1}},
    };
    // One tally serves all steps, because what it remembers between calls is the thing being
    // tested.
    app::SelfRateTally tally;
    EXPECT_EQ(tally.summarize(path), app::SelfRateSummary{}); // no file yet
    for (const auto &step : steps) {
        QFile f(path);
        ASSERT_TRUE(f.open(step.op == Op::append ? QIODevice::Append
                                                 : QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(step.text);
        // Closed before the tally reads the path, since text still in the buffer would not be in
        // the file yet.
        f.close();
        EXPECT_EQ(tally.summarize(path), step.expected) << step.text;
    }
    QFile::remove(path);
    // Once the file is gone the summary returns to zero; the last counts are not kept.
    EXPECT_EQ(tally.summarize(path), app::SelfRateSummary{});
}

TEST_F(Study, AHandSetStageIsStoredLoggedAndShownInTheRound) {
    auto app = make();
    const std::string ref = app->items().begin()->first;
    // Fills the history to its limit of 20, ids old0 to old19, so that one more entry has to push
    // one out.
    app->update([&](apptypes::SaveData &s) {
        for (int i = 0; i < 20; ++i)
            s.masteryHistory[ref].push_back({"old" + std::to_string(i), {}, 1, 2, "x", false});
    });
    const masteryv2::RoundMasteryChange change{ref, "t", 1, 2, "r", "n"};
    // The round already reports this item as going from 1 to 2, which gives the stage set by hand
    // below an entry to change.
    app->complete("U03-v-u1", Skill::vocab, {}, {}, std::nullopt, {change});

    // 9 is above the highest stage and is taken as 5. Memory counts from zero, so stage 5 is
    // stored there as m 4.
    app->setManualMastery(ref, 9);
    const apptypes::SaveData &s = app->save();
    EXPECT_EQ(s.manualMastery.at(ref), 5);
    EXPECT_EQ(s.progress.memory.at(ref).m, 4);
    EXPECT_EQ(s.progress.memory.at(ref).n, 1);
    EXPECT_EQ(s.progress.memory.at(ref).targetHint, 0);
    // New entries go in at the front: 20 and 1 make 21, and the one at the back, old19, is
    // dropped.
    ASSERT_EQ(s.masteryHistory.at(ref).size(), 20u);
    const auto &entry = s.masteryHistory.at(ref).front();
    EXPECT_EQ(entry.fromLevel, 1);
    EXPECT_EQ(entry.toLevel, 5);
    EXPECT_TRUE(entry.isManual);
    EXPECT_EQ(entry.reason, "Bạn sửa 1 → 5 bằng Alt+5");
    EXPECT_EQ(s.masteryHistory.at(ref).back().id, "old18"); // the oldest went
    EXPECT_EQ(app->masteryStage(ref), masteryv2::MasteryStage::fruit);

    // The round's own entry for the item is updated instead of a second one being added. It keeps
    // its starting level 1, and only its target moves from 2 to 5.
    ASSERT_EQ(app->lastRoundChanges().size(), 1u);
    EXPECT_EQ(app->lastRoundChanges()[0].fromLevel, 1);
    EXPECT_EQ(app->lastRoundChanges()[0].toLevel, 5);
    EXPECT_EQ(app->lastRoundChanges()[0].reason, entry.reason);

    // The lower end is limited as well: 0 becomes stage 1, stored as m 0, with the target hint
    // going from 0 to 5.
    app->setManualMastery(ref, 0);
    EXPECT_EQ(app->save().manualMastery.at(ref), 1);
    EXPECT_EQ(app->save().progress.memory.at(ref).m, 0);
    EXPECT_EQ(app->save().progress.memory.at(ref).targetHint, 5);
    // The second change starts from the stage set by hand just before, so repeated corrections
    // form a chain in the history.
    EXPECT_EQ(app->save().masteryHistory.at(ref).front().fromLevel, 5);
}

TEST_F(Study, AReviewSessionsOverridesDocument) {
    auto app = make();
    app->update([](apptypes::SaveData &s) {
        s.prefs.adaptiveHint = false;
        s.prefs.fixedHintV2 = 3;
        s.prefs.selfRate = true;
        s.prefs.vietnameseInputMethod = kqtyping::VietnameseInputMethod::withoutTones;
        s.prefs.bilingualOrder = masteryv2::BilingualOrder::enFirst;
        auto table = masteryv2::LessonStepRow::defaultTable("vocab");
        // Values outside the allowed 1 to 3 rounds: the 0 in the first row must come out as 1, and
        // the 7 in the fifth as 3.
        table[0].reps = 0;
        table[4].reps = 7;
        s.prefs.lessonStepConfigs["vocab"] = table;
    });
    // The review brings its own hint mode, 2, which takes the place of the fixed level 3 set
    // above: every stage gets 1 in the document.
    const apptypes::ReviewConfig review{Skill::vocab, apptypes::ReviewFocus::due, 20, 2};
    // Both sides are parsed, so the comparison goes by value and does not depend on key order or
    // spacing.
    const auto doc = nlohmann::json::parse(app->settings().overridesJSON(Skill::vocab, review));
    const auto expected = nlohmann::json::parse(R"({
        "bilingualOrder": "en_first",
        "hintByStage": {"1": 1, "2": 1, "3": 1, "4": 1, "5": 1},
        "prefs": {"auto_play": true, "bilingual": true, "quiz": true, "read_word": true,
                  "self_rate": true, "type_meaning": true},
        "roundsByStage": {"1": 1, "2": 1, "3": 1, "4": 1, "5": 3},
        "viMethod": "withoutTones"})");
    // Rounds come from the stored table; its rows other than the first and last are the
    // built-in ones.
    nlohmann::json want = expected;
    const auto builtIn = masteryv2::LessonStepRow::defaultTable("vocab");
    // Stages count from 1 and table rows from 0, hence the index stage - 1. The built-in
    // repetitions go through the same limit of 1 to 3.
    for (int stage = 2; stage <= 4; ++stage)
        want["roundsByStage"][std::to_string(stage)] = std::clamp(builtIn[stage - 1].reps, 1, 3);
    EXPECT_EQ(doc, want);

    // Hint mode -1 keeps the fixed level.
    const apptypes::ReviewConfig adaptive{Skill::vocab, apptypes::ReviewFocus::due, 20, -1};
    const auto fixed = nlohmann::json::parse(app->settings().overridesJSON(Skill::vocab, adaptive));
    // The 3 is the fixedHintV2 set at the top, checked at a middle stage.
    EXPECT_EQ(fixed["hintByStage"]["3"], 3);
}

} // namespace
