/*
 * Pins the exact JSON text of input events, study effects and step outputs, and the payloads their
 * readers must refuse. The accepting tests build a value in C++ and hand it to expect_round_trip
 * with its full text, so a renamed key, a reordered field or a changed number format shows up as a
 * text difference. The rejecting tests go the other way: they feed raw text to read_json and
 * expect CoreError. The tests share no state; bare_attempt supplies the attempt record nested in
 * one effect.
 */
#include "qw/input_event.h"
#include "qw/step_output.h"

#include "model_test_support.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

using test::expect_round_trip;

// errs and skipped are left at their defaults, and the text in EveryCaseInOrder expects them as 0
// and false. Changing a value here means changing that text too.
AttemptRecord bare_attempt() {
    AttemptRecord a;
    a.item_ref = "w42";
    a.step = StepKind::TypeEn;
    a.at_ms = 1700000000000.0;
    a.hint = HintLevel(1);
    a.char_count = 5;
    a.typing_ms = 900;
    a.first_key_ms = 300.5;
    a.max_gap_ms = 250;
    a.config_version = "2024.1";
    a.device = "mac-1";
    return a;
}

TEST(InputEventJson, EveryCase) {
    // Raw strings keep the JSON readable, and the order of keys in them counts. Payload-free
    // events carry only "type", while a shortcut nests a second tagged object under "value".
    struct Case {
        InputEvent event;
        const char *text;
    };
    const Case cases[] = {
        {InputEvent::character("a"), R"({"type":"Char","value":"a"})"},
        {InputEvent::backspace(), R"({"type":"Backspace"})"},
        {InputEvent::insert("Đà Nẵng"), R"({"type":"Insert","value":"Đà Nẵng"})"},
        {InputEvent::composing("o"), R"({"type":"Composing","value":"o"})"},
        {InputEvent::commit(), R"({"type":"Commit"})"},
        {InputEvent::command(ShortcutCmd::listen()),
         R"({"type":"Shortcut","value":{"type":"Listen"}})"},
        {InputEvent::command(ShortcutCmd::skip()),
         R"({"type":"Shortcut","value":{"type":"Skip"}})"},
        {InputEvent::command(ShortcutCmd::exit()),
         R"({"type":"Shortcut","value":{"type":"Exit"}})"},
        {InputEvent::command(ShortcutCmd::hint(2)),
         R"({"type":"Shortcut","value":{"type":"Hint","value":2}})"},
        {InputEvent::command(ShortcutCmd::manual_mastery(5)),
         R"({"type":"Shortcut","value":{"type":"ManualMastery","value":5}})"},
        {InputEvent::command(ShortcutCmd::choose(3)),
         R"({"type":"Shortcut","value":{"type":"Choose","value":3}})"},
        {InputEvent::command(ShortcutCmd::toggle_meaning()),
         R"({"type":"Shortcut","value":{"type":"ToggleMeaning"}})"},
    };
    for (const auto &c : cases)
        expect_round_trip(c.event, c.text);
}

TEST(InputEventJson, RejectsMalformedEvents) {
    // In turn: a missing value, a value of the wrong type, an unknown tag, a nested command
    // without its number, a number too large for the command (3 is accepted above), a repeated
    // key, and a bare string, which is refused even for an event that has no value.
    const char *bad[] = {
        R"({"type":"Char"})",
        R"({"type":"Char","value":1})",
        R"({"type":"Type","value":"a"})",
        R"({"type":"Shortcut","value":{"type":"Hint"}})",
        R"({"type":"Shortcut","value":{"type":"Choose","value":300}})",
        R"({"type":"Char","value":"a","value":"b"})",
        R"("Backspace")",
    };
    for (const char *text : bad)
        EXPECT_THROW(read_json<InputEvent>(text), CoreError) << text;
}

TEST(StudyEffectJson, EveryCaseInOrder) {
    // The order of this list is part of the test: each effect stands at the position equal to the
    // number of its type. A new kind of effect has to be inserted at its matching place, not just
    // appended.
    const std::vector<StudyEffect> effects{
        StudyEffect::PlayAudio{"fruit-1", "apple", 0.75f},
        StudyEffect::Sfx{SfxKind::KeyClick},
        StudyEffect::Feedback{UiFeedback::Pop},
        StudyEffect::CancelPending{},
        StudyEffect::PersistAttempt{bare_attempt()},
        StudyEffect::MasteryChanged{"w42", MasteryStage(1), MasteryStage(2), true},
        StudyEffect::Focus{FocusTarget::None},
        StudyEffect::SessionFinished{},
        StudyEffect::ExitRequested{},
    };
    // PlayAudio must have type number 0, Sfx 1, and so on up to ExitRequested at 8.
    for (std::size_t i = 0; i < effects.size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(effects[i].type()), i);
    // Two naming styles meet here: the effects use snake_case keys such as item_ref, while the
    // nested attempt record uses camelCase such as itemRef and writes its step as "type_en". Whole
    // millisecond values still carry ".0", so 900 becomes 900.0.
    expect_round_trip(
        effects,
        R"([{"type":"PlayAudio","item_ref":"fruit-1","text":"apple","rate":0.75},)"
        R"({"type":"Sfx","kind":"KeyClick"},{"type":"Feedback","kind":"Pop"},)"
        R"({"type":"CancelPending"},{"type":"PersistAttempt","record":{"itemRef":"w42",)"
        R"("step":"type_en","atMs":1700000000000.0,"hint":1,"errs":0,"skipped":false,)"
        R"("charCount":5,"typingMs":900.0,"firstKeyMs":300.5,"maxGapMs":250.0,)"
        R"("configVersion":"2024.1","device":"mac-1"}},)"
        R"({"type":"MasteryChanged","item_ref":"w42","from":1,"to":2,"manual":true},)"
        R"({"type":"Focus","target":"None"},{"type":"SessionFinished"},{"type":"ExitRequested"}])");
}

TEST(StudyEffectJson, RejectsBadPayloads) {
    // Stage 6 is past the top stage 5, "Beep" is no known kind, rate has no default, 1e300 does
    // not fit a float (largest about 3.4e38), and an object without "type" cannot be matched to an
    // effect.
    const char *bad[] = {
        R"({"type":"MasteryChanged","item_ref":"a","from":1,"to":6,"manual":false})",
        R"({"type":"Sfx","kind":"Beep"})",
        R"({"type":"PlayAudio","item_ref":"a","text":"b"})",
        R"({"type":"PlayAudio","item_ref":"a","text":"b","rate":1e300})",
        R"({"kind":"KeyClick"})",
    };
    for (const char *text : bad)
        EXPECT_THROW(read_json<StudyEffect>(text), CoreError) << text;
}

TEST(StepOutputJson, EmptyAndFullOutputs) {
    // An unset typing or metrics leaves its key out altogether, whereas effects is written even
    // when empty.
    expect_round_trip(StepTransitionOutput{}, R"({"effects":[]})");

    StepTransitionOutput out;
    // The values follow the order of the keys in the text: cells, cursor, next_key, done.
    out.typing = TypingDelta{{{"a", SemanticCharState::Cursor, false}}, 0, "a", false};
    out.metrics = MetricsSnapshot{1, 2, 100, 3, 3, 0, 1000.0};
    out.effects = {StudyEffect::Sfx{SfxKind::Correct}};
    expect_round_trip(out, R"({"typing":{"cells":[{"ch":"a","state":"Cursor","marked":false}],)"
                           R"("cursor":0,"next_key":"a","done":false},"metrics":{"wpm":1,)"
                           R"("raw_wpm":2,"acc":100,"keys":3,"ok":3,"errs":0,"active_ms":1000.0},)"
                           R"("effects":[{"type":"Sfx","kind":"Correct"}]})");

    // Unlike the step output, a snapshot writes typing and metrics even when nothing was set. Just
    // three fields differ from their defaults here, so the rest of the text pins what the defaults
    // are.
    StepSnapshot snap;
    snap.phase.finished = true;
    snap.display.gloss_mode = "hidden";
    snap.config_version = "builtin-2";
    expect_round_trip(
        snap, R"({"typing":{"cells":[],"cursor":0,"next_key":"","done":false},)"
              R"("phase":{"item_index":0,"item_count":0,"item_ref":"","step_index":0,)"
              R"("step_count":0,"in_wrong_clear":false,"stage":0,"en":"","vi":"","finished":true},)"
              R"("display":{"phase_key":"","hint":0,"show_text":false,"show_first_letter":false,)"
              R"("show_word_length":false,"highlight_next_key":false,"show_image":false,)"
              R"("show_meaning":false,"show_sentence_meaning":false,"show_example":false,)"
              R"("audio_buttons":[],"gloss_mode":"hidden"},"metrics":{"wpm":0,"raw_wpm":0,)"
              R"("acc":0,"keys":0,"ok":0,"errs":0,"active_ms":0.0},"config_version":"builtin-2"})");
}

} // namespace
} // namespace qw
