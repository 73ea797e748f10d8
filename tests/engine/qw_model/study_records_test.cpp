/*
 * Pins the exact JSON text of the study records, field order included, and the exact messages for
 * malformed text. The writing tests fill a record and hand it to expect_round_trip with the text
 * they expect, so writer, reader and equality are checked together. The last test goes the other
 * way and feeds broken text straight to read_json. The tests share nothing but typing_step, which
 * serves both alone and nested in a PhaseState.
 */
#include "qw/study_records.h"

#include "model_test_support.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using test::expect_round_trip;

// Leaves reads_on_show unset, so the expected text holds a false flag next to a true one and
// swapped flags would show.
PlannedStep typing_step() {
    PlannedStep s;
    s.kind = StepKind::TypeEn;
    s.policy = "en_r1_correction";
    s.hint = HintLevel(2);
    s.round = 1;
    s.reads_on_done = true;
    s.on_wrong = QuizOnWrong::InsertRetypeEn;
    s.inserted = true;
    return s;
}

TEST(StudyRecordsJson, PlannedStep) {
    expect_round_trip(typing_step(),
                      R"({"kind":"TypeEn","policy":"en_r1_correction","hint":2,"round":1,)"
                      R"("reads_on_show":false,"reads_on_done":true,"on_wrong":"InsertRetypeEn",)"
                      R"("inserted":true})");
    // With no policy set, its key vanishes from the text, while the zero hint, the zero round and
    // the false flags are still written.
    PlannedStep quiz;
    quiz.kind = StepKind::Quiz;
    expect_round_trip(quiz, R"({"kind":"Quiz","hint":0,"round":0,"reads_on_show":false,)"
                            R"("reads_on_done":false,"on_wrong":"None","inserted":false})");
}

TEST(StudyRecordsJson, TypingDeltaAndCells) {
    TypingDelta t{{{"a", SemanticCharState::TypedOk, false},
                   {"̀", SemanticCharState::Wrong, true}, // a lone combining mark is one cell
                   {"\"", SemanticCharState::HintMasked, false}},
                  1,
                  "b",
                  false};
    // The quote cell needs a backslash in the JSON; inside a raw string literal that backslash
    // reaches the expected text as it stands.
    expect_round_trip(t, R"({"cells":[{"ch":"a","state":"TypedOk","marked":false},)"
                         R"({"ch":"̀","state":"Wrong","marked":true},)"
                         R"({"ch":"\"","state":"HintMasked","marked":false}],"cursor":1,)"
                         R"("next_key":"b","done":false})");
    // An empty list and an empty next_key are written out, not dropped.
    expect_round_trip(TypingDelta{{}, 0, "", true},
                      R"({"cells":[],"cursor":0,"next_key":"","done":true})");
}

TEST(StudyRecordsJson, PhaseStateWithQuiz) {
    PhaseState p;
    p.item_index = 2;
    p.item_count = 10;
    p.item_ref = "fruit-1";
    p.step = typing_step();
    p.step_index = 1;
    p.step_count = 4;
    p.stage = MasteryStage(3);
    p.en = "apple";
    p.vi = "quả táo";
    p.ipa = "ˈæp.əl";
    // The first option has neither ipa nor is_correct and must lose both keys; the second has
    // is_correct false, which must be written. Absent and false are thus different values, and
    // both must survive the reading back.
    p.quiz = QuizView{
        "apple",
        {{1, "", "quả táo", std::nullopt, std::nullopt}, {2, "pear", "quả lê", "peər", false}},
        2};
    expect_round_trip(
        p, R"({"item_index":2,"item_count":10,"item_ref":"fruit-1","step":{"kind":"TypeEn",)"
           R"("policy":"en_r1_correction","hint":2,"round":1,"reads_on_show":false,)"
           R"("reads_on_done":true,"on_wrong":"InsertRetypeEn","inserted":true},"step_index":1,)"
           R"("step_count":4,"in_wrong_clear":false,"stage":3,"en":"apple","vi":"quả táo",)"
           R"("ipa":"ˈæp.əl","quiz":{"prompt":"apple","options":[{"id":1,"en":"","vi":"quả táo"},)"
           R"({"id":2,"en":"pear","vi":"quả lê","ipa":"peər","is_correct":false}],"chosen":2},)"
           R"("finished":false})");
    // Without a step, ipa or quiz those keys are missing, while the empty en and vi stay.
    PhaseState none;
    none.finished = true;
    expect_round_trip(none, R"({"item_index":0,"item_count":0,"item_ref":"","step_index":0,)"
                            R"("step_count":0,"in_wrong_clear":false,"stage":0,"en":"","vi":"",)"
                            R"("finished":true})");
}

TEST(StudyRecordsJson, DisplayAndMetrics) {
    DisplayState d;
    d.phase_key = "fruit-1#0";
    d.hint = HintLevel(3);
    d.show_text = true;
    d.show_meaning = true;
    d.audio_buttons = {"normal", "slow"};
    d.gloss_mode = "full";
    expect_round_trip(d, R"({"phase_key":"fruit-1#0","hint":3,"show_text":true,)"
                         R"("show_first_letter":false,"show_word_length":false,)"
                         R"("highlight_next_key":false,"show_image":false,"show_meaning":true,)"
                         R"("show_sentence_meaning":false,"show_example":false,)"
                         R"("audio_buttons":["normal","slow"],"gloss_mode":"full"})");
    // The values are given by position, in the order of the keys below. 61234.5 has an exact
    // binary form, so its text can be compared literally.
    expect_round_trip(MetricsSnapshot{42, 50, 96, 120, 115, 5, 61234.5},
                      R"({"wpm":42,"raw_wpm":50,"acc":96,"keys":120,"ok":115,"errs":5,)"
                      R"("active_ms":61234.5})");
}

TEST(StudyRecordsJson, RejectsBadFields) {
    struct Case {
        std::string text;
        std::string detail;
    };
    // Head and tail leave out only the required stage. The head ends in a comma and the tail has
    // no closing brace, so each case can put its own fields between them.
    const std::string phase_tail = R"("step_index":0,"step_count":0,"in_wrong_clear":false,)"
                                   R"("en":"","vi":"","finished":false)";
    const std::string phase_head = R"({"item_index":0,"item_count":0,"item_ref":"",)";
    // In turn: a stage one past the top of its range, no stage, a stage given twice, and a bad
    // name inside a nested object, whose path must lead to $.step.kind. That step lacks its other
    // fields too, yet the bad kind is what gets reported.
    const Case cases[] = {
        {phase_head + R"("stage":6,)" + phase_tail + "}", "mức thuộc ngoài 0..5: 6"},
        {phase_head + phase_tail + "}", "missing field \"stage\" at $"},
        {phase_head + R"("stage":1,"stage":1,)" + phase_tail + "}",
         "field \"stage\" given twice at $"},
        {phase_head + R"("stage":1,"step":{"kind":"Typing"},)" + phase_tail + "}",
         "unknown case \"Typing\", expected one of Listen TypeEn TypeVi TypeBilingual Quiz "
         "SelfRate at $.step.kind"},
    };
    for (const auto &c : cases) {
        try {
            read_json<PhaseState>(c.text);
            // Reached only when the bad text was accepted; it does not stop the loop, so the
            // remaining cases still run.
            ADD_FAILURE() << c.text;
        } catch (const CoreError &e) {
            EXPECT_EQ(e.detail(), c.detail);
        }
    }
}

} // namespace
} // namespace qw
