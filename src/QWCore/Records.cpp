/*
 * Converts between the engine's JSON and the application's typed records. Replies are read by
 * `from_json` overloads that nlohmann's `get` finds by argument type, so an outer record such as
 * `StepSnapshot` pulls in nested ones down to single cells. Fields read with `at` are required and
 * throw when absent, while those read with `opt` may be missing or null. Enum values go through
 * name tables whose order has to match the enum. In the other direction, `inputEventJson` writes
 * one input event as text.
 */
#include "QWCore/Records.h"

#include "Foundation/JsonRead.h"

#include <array>
#include <string_view>

namespace qwcore {

using nlohmann::json;

namespace {

// Returns the case whose number is the position of the matching name: in `stepKinds`, "Quiz"
// stands at 4 and becomes `static_cast<StepKind>(4)`. Reordering a table or its enum alone changes
// the meaning without a compile error. A name that is not in the table yields none to the reader.
template <class E, std::size_t N>
E caseOf(const json &j, const std::array<std::string_view, N> &names) {
    return foundation::json::readEnumWith(j, [&](std::string_view name) -> std::optional<E> {
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == name)
                return static_cast<E>(i);
        return std::nullopt;
    });
}

constexpr std::array<std::string_view, 6> stepKinds{"Listen",        "TypeEn", "TypeVi",
                                                    "TypeBilingual", "Quiz",   "SelfRate"};
// The same six steps in the same order, as attempt records spell them: "type_en" here and "TypeEn"
// above both give index 1.
constexpr std::array<std::string_view, 6> stepKindTexts{"listen",         "type_en", "type_vi",
                                                        "type_bilingual", "quiz",    "self_rate"};
constexpr std::array<std::string_view, 9> charStates{"TypedOk",    "TypedFixed", "Cursor",
                                                     "Wrong",      "Composing",  "HintFirstLetter",
                                                     "HintMasked", "Hidden",     "Untyped"};
constexpr std::array<std::string_view, 4> focusTargets{"TypingField", "QuizOptions", "SelfRate",
                                                       "None"};
constexpr std::array<std::string_view, 3> sfxKinds{"KeyClick", "Correct", "Wrong"};
constexpr std::array<std::string_view, 2> feedbacks{"Shake", "Pop"};
constexpr std::array<std::string_view, 2> onWrongs{"None", "InsertRetypeEn"};
// This table and the next are used the other way, from enum to name. The enum's value is the index
// and is not bounds-checked, so a new case needs its name here.
constexpr std::array<std::string_view, 6> eventNames{"Char",      "Backspace", "Insert",
                                                     "Composing", "Commit",    "Shortcut"};
constexpr std::array<std::string_view, 7> shortcutNames{
    "Listen", "Skip", "Exit", "Hint", "ManualMastery", "Choose", "ToggleMeaning"};

// Missing or null: nothing.
template <class T> void opt(const json &j, const char *key, std::optional<T> &out) {
    // Clearing first keeps an old value from surviving when `out` belongs to a record that is
    // filled a second time.
    out.reset();
    foundation::json::FieldReader(j).optional(key, out);
}

} // namespace

// A new step done by typing has to be added here, or it counts as one without typing.
bool isTyping(StepKind kind) {
    return kind == StepKind::typeEn || kind == StepKind::typeVi || kind == StepKind::typeBilingual;
}

// A third spelling of the steps, apart from the two that the engine's JSON uses; the enum's value
// picks the name, unchecked.
std::string stepKindName(StepKind kind) {
    static constexpr std::array<std::string_view, 6> names{"listen",        "typeEn", "typeVi",
                                                           "typeBilingual", "quiz",   "selfRate"};
    return std::string(names[static_cast<std::size_t>(kind)]);
}

void from_json(const json &j, PlannedStep &v) {
    v.kind = caseOf<StepKind>(j.at("kind"), stepKinds);
    opt(j, "policy", v.policy);
    v.hint = j.at("hint").get<HintLevel>();
    v.round = j.at("round").get<std::uint8_t>();
    v.readsOnShow = j.at("reads_on_show").get<bool>();
    v.readsOnDone = j.at("reads_on_done").get<bool>();
    v.onWrong = caseOf<QuizOnWrong>(j.at("on_wrong"), onWrongs);
    v.inserted = j.at("inserted").get<bool>();
}

void from_json(const json &j, CharCell &v) {
    v.ch = j.at("ch").get<std::string>();
    v.state = caseOf<SemanticCharState>(j.at("state"), charStates);
    v.marked = j.at("marked").get<bool>();
}

void from_json(const json &j, TypingDelta &v) {
    // `get` calls the `CharCell` overload for each element and keeps their order; one bad cell
    // fails the whole delta.
    v.cells = j.at("cells").get<std::vector<CharCell>>();
    v.cursor = j.at("cursor").get<std::uint32_t>();
    v.nextKey = j.at("next_key").get<std::string>();
    v.done = j.at("done").get<bool>();
}

void from_json(const json &j, QuizOptionView &v) {
    v.id = j.at("id").get<std::uint32_t>();
    v.en = j.at("en").get<std::string>();
    v.vi = j.at("vi").get<std::string>();
    opt(j, "ipa", v.ipa);
    opt(j, "is_correct", v.isCorrect);
}

void from_json(const json &j, QuizView &v) {
    v.prompt = j.at("prompt").get<std::string>();
    v.options = j.at("options").get<std::vector<QuizOptionView>>();
    opt(j, "chosen", v.chosen);
}

void from_json(const json &j, PhaseState &v) {
    v.itemIndex = j.at("item_index").get<std::uint32_t>();
    v.itemCount = j.at("item_count").get<std::uint32_t>();
    v.itemRef = j.at("item_ref").get<std::string>();
    // The step itself may be absent, yet `step_index` and `step_count` must still be present.
    opt(j, "step", v.step);
    v.stepIndex = j.at("step_index").get<std::uint32_t>();
    v.stepCount = j.at("step_count").get<std::uint32_t>();
    v.inWrongClear = j.at("in_wrong_clear").get<bool>();
    v.stage = j.at("stage").get<MasteryStage>();
    v.en = j.at("en").get<std::string>();
    v.vi = j.at("vi").get<std::string>();
    opt(j, "ipa", v.ipa);
    opt(j, "image", v.image);
    opt(j, "quiz", v.quiz);
    v.finished = j.at("finished").get<bool>();
}

void from_json(const json &j, DisplayState &v) {
    v.phaseKey = j.at("phase_key").get<std::string>();
    v.hint = j.at("hint").get<HintLevel>();
    v.showText = j.at("show_text").get<bool>();
    v.showFirstLetter = j.at("show_first_letter").get<bool>();
    v.showWordLength = j.at("show_word_length").get<bool>();
    v.highlightNextKey = j.at("highlight_next_key").get<bool>();
    v.showImage = j.at("show_image").get<bool>();
    v.showMeaning = j.at("show_meaning").get<bool>();
    v.showSentenceMeaning = j.at("show_sentence_meaning").get<bool>();
    v.showExample = j.at("show_example").get<bool>();
    v.audioButtons = j.at("audio_buttons").get<std::vector<std::string>>();
    v.glossMode = j.at("gloss_mode").get<std::string>();
}

void from_json(const json &j, MetricsSnapshot &v) {
    v.wpm = j.at("wpm").get<std::int32_t>();
    v.rawWpm = j.at("raw_wpm").get<std::int32_t>();
    v.acc = j.at("acc").get<std::int32_t>();
    v.keys = j.at("keys").get<std::int32_t>();
    v.ok = j.at("ok").get<std::int32_t>();
    v.errs = j.at("errs").get<std::int32_t>();
    v.activeMs = j.at("active_ms").get<double>();
}

// Attempt records cross in their own document form.
void from_json(const json &j, AttemptRecord &v) {
    v.itemRef = j.at("itemRef").get<std::string>();
    // Unlike the other records, this one has camel-case keys and snake-case step names, hence
    // `stepKindTexts`; `stepKinds` would match none of them.
    v.step = caseOf<StepKind>(j.at("step"), stepKindTexts);
    v.atMs = j.at("atMs").get<double>();
    v.hint = j.at("hint").get<HintLevel>();
    v.errs = j.at("errs").get<std::int32_t>();
    v.skipped = j.at("skipped").get<bool>();
    v.charCount = j.at("charCount").get<std::int32_t>();
    v.typingMs = j.at("typingMs").get<double>();
    v.firstKeyMs = j.at("firstKeyMs").get<double>();
    v.maxGapMs = j.at("maxGapMs").get<double>();
    v.configVersion = j.at("configVersion").get<std::string>();
    opt(j, "grade", v.grade);
    opt(j, "quizCorrect", v.quizCorrect);
    opt(j, "selfRate", v.selfRate);
    opt(j, "manualStage", v.manualStage);
    // A record without a device reads as an empty text, but a null device still throws.
    v.device = j.value("device", std::string());
}

void from_json(const json &j, StudyEffect &v) {
    // An effect is a bare string or an object with `type`. The string suits cases without fields,
    // such as "CancelPending"; for a case with fields, the first `at` on the string throws. An
    // unknown type throws too instead of being skipped, so a new engine effect needs a branch here
    // before it can be received.
    const std::string type = j.is_string() ? j.get<std::string>() : j.at("type").get<std::string>();
    if (type == "PlayAudio")
        v.value =
            StudyEffect::PlayAudio{j.at("item_ref").get<std::string>(),
                                   j.at("text").get<std::string>(), j.at("rate").get<float>()};
    else if (type == "Sfx")
        v.value = StudyEffect::Sfx{caseOf<SfxKind>(j.at("kind"), sfxKinds)};
    else if (type == "Feedback")
        v.value = StudyEffect::Feedback{caseOf<UiFeedback>(j.at("kind"), feedbacks)};
    else if (type == "CancelPending")
        v.value = StudyEffect::CancelPending{};
    else if (type == "PersistAttempt")
        v.value = StudyEffect::PersistAttempt{j.at("record").get<AttemptRecord>()};
    else if (type == "MasteryChanged")
        v.value = StudyEffect::MasteryChanged{
            j.at("item_ref").get<std::string>(), j.at("from").get<MasteryStage>(),
            j.at("to").get<MasteryStage>(), j.at("manual").get<bool>()};
    else if (type == "Focus")
        v.value = StudyEffect::Focus{caseOf<FocusTarget>(j.at("target"), focusTargets)};
    else if (type == "SessionFinished")
        v.value = StudyEffect::SessionFinished{};
    else if (type == "ExitRequested")
        v.value = StudyEffect::ExitRequested{};
    else
        throw json::other_error::create(501, "unknown effect \"" + type + "\"", &j);
}

void from_json(const json &j, StepTransitionOutput &v) {
    // Each of these four may be left out, and none then means that this reply does not carry that
    // part. `effects` is required, though it may be an empty array.
    opt(j, "typing", v.typing);
    opt(j, "phase", v.phase);
    opt(j, "display", v.display);
    opt(j, "metrics", v.metrics);
    v.effects.clear();
    for (const json &e : j.at("effects")) {
        StudyEffect effect;
        from_json(e, effect);
        v.effects.push_back(std::move(effect));
    }
}

void from_json(const json &j, StepSnapshot &v) {
    // A snapshot is complete: unlike in a transition, each of the four parts must be present, and
    // a null one throws.
    v.typing = j.at("typing").get<TypingDelta>();
    v.phase = j.at("phase").get<PhaseState>();
    v.display = j.at("display").get<DisplayState>();
    v.metrics = j.at("metrics").get<MetricsSnapshot>();
    v.configVersion = j.at("config_version").get<std::string>();
}

std::string inputEventJson(const InputEvent &event) {
    json j = json::object();
    j["type"] = eventNames[static_cast<std::size_t>(event.type)];
    switch (event.type) {
    case InputEvent::Type::char_:
    case InputEvent::Type::insert:
    case InputEvent::Type::composing:
        j["value"] = event.text;
        break;
    // A shortcut nests an object of its own, as in {"type":"Shortcut","value":{"type":"Listen"}}.
    // The inner `value` is written only for the three shortcuts tested below.
    case InputEvent::Type::shortcut: {
        json s = json::object();
        s["type"] = shortcutNames[static_cast<std::size_t>(event.shortcut.type)];
        const auto t = event.shortcut.type;
        if (t == ShortcutCmd::Type::hint || t == ShortcutCmd::Type::manualMastery ||
            t == ShortcutCmd::Type::choose)
            s["value"] = event.shortcut.value;
        j["value"] = std::move(s);
        break;
    }
    // The remaining types carry no value, so a backspace is just {"type":"Backspace"}.
    default:
        break;
    }
    // Compact, on one line, with non-ASCII text left as UTF-8. Invalid UTF-8 in the typed text
    // becomes U+FFFD, where the default handler would throw.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace qwcore
