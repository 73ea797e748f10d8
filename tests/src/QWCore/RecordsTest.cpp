/*
 * Checks the conversion between JSON text and the record types in both directions, without
 * creating a session. Effects and transition outputs are decoded through nlohmann's get and
 * compared with values built by hand, while input events are encoded and compared as parsed JSON.
 * The last test covers how a status number and message become a CoreError.
 */
#include "QWCore/Records.h"
#include "QWCore/CoreError.h"

#include <gtest/gtest.h>

using namespace qwcore;
using nlohmann::json;

namespace {
// Both parsing and decoding can throw from here; the malformed texts below are valid JSON, so
// there it is the decoding that fails.
StudyEffect effect(const char *text) {
    return json::parse(text).get<StudyEffect>();
}
} // namespace

TEST(QWCoreRecords, EffectsDecode) {
    using E = StudyEffect;
    // The record's keys are camelCase, while the effects around it use snake_case such as
    // item_ref.
    const std::string rec =
        R"({"itemRef":"a","step":"type_en","atMs":5.0,"hint":2,"errs":1,"skipped":false,)"
        R"("charCount":3,"typingMs":900.0,"firstKeyMs":100.0,"maxGapMs":400.0,)"
        R"("configVersion":"v2","grade":"slip","device":"d1"})";
    // Filled by position, so a field added or moved in AttemptRecord shifts the values here. The
    // three nullopt entries are optional fields that the text above leaves out, and they must
    // decode as empty.
    AttemptRecord r{"a",
                    StepKind::typeEn,
                    5,
                    2,
                    1,
                    false,
                    3,
                    900,
                    100,
                    400,
                    "v2",
                    "slip",
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    "d1"};
    // An effect may come as an object with a type or, when it has no fields, as a bare string such
    // as "SessionFinished". The rate 0.75 is exact in binary, so comparing floats for equality
    // works.
    const std::vector<std::pair<std::string, E>> cases = {
        {R"({"type":"PlayAudio","item_ref":"fruit-1","text":"apple","rate":0.75})",
         E{E::PlayAudio{"fruit-1", "apple", 0.75f}}},
        {R"({"type":"Sfx","kind":"Wrong"})", E{E::Sfx{SfxKind::wrong}}},
        {R"({"type":"Feedback","kind":"Pop"})", E{E::Feedback{UiFeedback::pop}}},
        {R"({"type":"CancelPending"})", E{E::CancelPending{}}},
        {R"("SessionFinished")", E{E::SessionFinished{}}},
        {R"({"type":"MasteryChanged","item_ref":"w","from":1,"to":3,"manual":true})",
         E{E::MasteryChanged{"w", 1, 3, true}}},
        {R"({"type":"Focus","target":"QuizOptions"})", E{E::Focus{FocusTarget::quizOptions}}},
        {R"({"type":"PersistAttempt","record":)" + rec + "}", E{E::PersistAttempt{r}}},
        {R"({"type":"ExitRequested"})", E{E::ExitRequested{}}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(effect(text.c_str()), expected) << text;
}

TEST(QWCoreRecords, MalformedRepliesThrow) {
    // In turn: an unknown kind, an unknown type, a missing kind, and a PlayAudio without text and
    // rate. Missing fields throw and are not filled with defaults.
    for (const char *text : {R"({"type":"Sfx","kind":"Boom"})", R"({"type":"Dance"})",
                             R"({"type":"Sfx"})", R"({"type":"PlayAudio","item_ref":"a"})"})
        EXPECT_THROW(effect(text), json::exception) << text;
}

TEST(QWCoreRecords, OutputWithOnlyChangedParts) {
    // display and metrics are left out at the top level and ipa inside phase, to show that absent
    // keys decode as empty optionals.
    const auto out = json::parse(R"({"typing":{"cells":[{"ch":"a","state":"TypedOk","marked":false},
        {"ch":"_","state":"Wrong","marked":true}],"cursor":1,"next_key":"b","done":false},
        "phase":{"item_index":0,"item_count":2,"item_ref":"r","step":{"kind":"TypeBilingual",
        "policy":"en_default","hint":1,"round":0,"reads_on_show":true,"reads_on_done":false,
        "on_wrong":"InsertRetypeEn","inserted":false},"step_index":0,"step_count":3,
        "in_wrong_clear":false,"stage":2,"en":"ab","vi":"","finished":false},
        "effects":["CancelPending"]})")
                         .get<StepTransitionOutput>();
    // The && order matters: phase is known to be set before its step is looked at, and ASSERT
    // protects the dereferences below.
    ASSERT_TRUE(out.typing && out.phase && out.phase->step);
    EXPECT_FALSE(out.display || out.metrics);
    // The extra parentheses stop the preprocessor from taking the commas inside the braces as
    // separators of macro arguments.
    EXPECT_EQ(out.typing->cells[1], (CharCell{"_", SemanticCharState::wrong, true}));
    EXPECT_EQ(out.typing->nextKey, "b");
    EXPECT_EQ(out.phase->step->kind, StepKind::typeBilingual);
    EXPECT_EQ(out.phase->step->onWrong, QuizOnWrong::insertRetypeEn);
    EXPECT_TRUE(out.phase->step->readsOnShow);
    EXPECT_FALSE(out.phase->ipa);
    EXPECT_EQ(out.effects, std::vector<StudyEffect>{StudyEffect{StudyEffect::CancelPending{}}});
}

TEST(QWCoreRecords, InputEventText) {
    // A value is written only for events that carry one: Hint sends its 2, while Exit and
    // Backspace have no value key, even though the Exit command is built with a 0.
    const std::vector<std::pair<InputEvent, std::string>> cases = {
        {InputEvent::character("ồ"), R"({"type":"Char","value":"ồ"})"},
        {InputEvent{InputEvent::Type::backspace, {}, {}}, R"({"type":"Backspace"})"},
        {InputEvent{InputEvent::Type::insert, "abc", {}}, R"({"type":"Insert","value":"abc"})"},
        {InputEvent::command({ShortcutCmd::Type::hint, 2}),
         R"({"type":"Shortcut","value":{"type":"Hint","value":2}})"},
        {InputEvent::command({ShortcutCmd::Type::exit, 0}),
         R"({"type":"Shortcut","value":{"type":"Exit"}})"},
    };
    // Both sides are parsed first, so key order and spacing do not count.
    for (const auto &[event, text] : cases)
        EXPECT_EQ(json::parse(inputEventJson(event)), json::parse(text)) << text;
}

TEST(QWCoreError, FromStatus) {
    // The status selects the kind, and the matching "json: " prefix is removed from the detail.
    EXPECT_EQ(CoreError::fromStatus(1, "json: bad token"),
              (CoreError{CoreError::Kind::Json, "bad token"}));
    EXPECT_EQ(CoreError::fromStatus(3, "crypto: key"), (CoreError{CoreError::Kind::Crypto, "key"}));
    // Status 4 yields no CoreError although there is a message, and neither does status 0. Callers
    // have to handle the empty result.
    EXPECT_EQ(CoreError::fromStatus(4, "boom"), std::nullopt);
    EXPECT_EQ(CoreError::fromStatus(0, ""), std::nullopt);
    EXPECT_EQ((CoreError{CoreError::Kind::Config, "x"}).errorDescription(),
              "CoreError.Config(detail: \"x\")");
    // Equal details are not enough: the kind takes part in the comparison.
    EXPECT_NE((CoreError{CoreError::Kind::Config, "x"}), (CoreError{CoreError::Kind::Json, "x"}));
}
