/*
 * Models one request to the application as a closed set of small structs held in a variant, so an
 * effect is exactly one case with only that case's data. The variant's index doubles as the case
 * tag, which ties together the order of the Type enumerators, the Value alternatives and the case
 * names. A session's output carries these effects in a vector; a consumer asks for the type, or
 * tries get_if for the case it can handle, and then reads the fields.
 */
#pragma once

// Side effects a study session asks the application to carry out, in list order.
//
// JSON form: an object with "type" first, then the case's fields:
// {"type":"PlayAudio","item_ref":"fruit-1","text":"apple","rate":1.0},
// {"type":"Sfx","kind":"KeyClick"},
// {"type":"Feedback","kind":"Shake"}, {"type":"CancelPending"},
// {"type":"PersistAttempt","record":{...}},
// {"type":"MasteryChanged","item_ref":"w42","from":1,"to":2,"manual":false},
// {"type":"Focus","target":"TypingField"}, {"type":"SessionFinished"}, {"type":"ExitRequested"}.

#include "qw/attempt.h"
#include "qw/json.h"
#include "qw/levels.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qw {

// Each enumerator's text stands at the same position in its EnumNames array below, so a new or
// moved enumerator needs the same change there.
enum class SfxKind : std::uint8_t { KeyClick, Correct, Wrong };
enum class UiFeedback : std::uint8_t { Shake, Pop };
enum class FocusTarget : std::uint8_t { TypingField, QuizOptions, SelfRate, None };

template <> struct EnumNames<SfxKind> {
    static constexpr std::array<std::string_view, 3> names{"KeyClick", "Correct", "Wrong"};
};
template <> struct EnumNames<UiFeedback> {
    static constexpr std::array<std::string_view, 2> names{"Shake", "Pop"};
};
template <> struct EnumNames<FocusTarget> {
    static constexpr std::array<std::string_view, 4> names{"TypingField", "QuizOptions", "SelfRate",
                                                           "None"};
};

struct StudyEffect {
    // Speak the text; rate below 1 on repeated listening.
    struct PlayAudio {
        std::string item_ref;
        std::string text;
        float rate = 1.0f;
        friend bool operator==(const PlayAudio &, const PlayAudio &) = default;
    };
    struct Sfx {
        SfxKind kind = SfxKind::KeyClick;
        friend bool operator==(const Sfx &, const Sfx &) = default;
    };
    // Shake or pop the typed line.
    struct Feedback {
        UiFeedback kind = UiFeedback::Shake;
        friend bool operator==(const Feedback &, const Feedback &) = default;
    };
    // Cancel every pending timer and pending audio.
    struct CancelPending {
        // With no fields, two of these always compare equal; the operator is still needed because
        // comparing the variant requires it of every alternative.
        friend bool operator==(const CancelPending &, const CancelPending &) = default;
    };
    // Store the turn that just ended.
    struct PersistAttempt {
        AttemptRecord record;
        friend bool operator==(const PersistAttempt &, const PersistAttempt &) = default;
    };
    struct MasteryChanged {
        std::string item_ref;
        // Both stages are held within 0..5 by MasteryStage itself; a default-made one is 0.
        MasteryStage from;
        MasteryStage to;
        bool manual = false;
        friend bool operator==(const MasteryChanged &, const MasteryChanged &) = default;
    };
    struct Focus {
        FocusTarget target = FocusTarget::None;
        friend bool operator==(const Focus &, const Focus &) = default;
    };
    struct SessionFinished {
        friend bool operator==(const SessionFinished &, const SessionFinished &) = default;
    };
    struct ExitRequested {
        friend bool operator==(const ExitRequested &, const ExitRequested &) = default;
    };

    // Case order; the index of `value` is the case.
    enum class Type : std::uint8_t {
        // Must match the order of Value's alternatives: Focus is 6 here and the alternative at
        // index 6 there. A mismatch still compiles, but type() would then report the wrong case.
        PlayAudio,
        Sfx,
        Feedback,
        CancelPending,
        PersistAttempt,
        MasteryChanged,
        Focus,
        SessionFinished,
        ExitRequested,
    };

    using Value = std::variant<PlayAudio, Sfx, Feedback, CancelPending, PersistAttempt,
                               MasteryChanged, Focus, SessionFinished, ExitRequested>;

    Value value;

    // Holds the first alternative: a PlayAudio with empty texts and rate 1.
    StudyEffect() = default;
    // Implicit, so a case struct can be used where an effect is expected, and a temporary is moved
    // in. The constraint keeps this template from taking over the copying of a non-const
    // StudyEffect.
    template <class Case>
    requires std::is_constructible_v<Value, Case &&> StudyEffect(Case &&c)
        : value(std::forward<Case>(c)) {}

    Type type() const { return static_cast<Type>(value.index()); }
    // Null when another case is held; otherwise it points into this effect, so it must not outlive
    // it or a change of `value`.
    template <class Case> const Case *get_if() const { return std::get_if<Case>(&value); }

    friend bool operator==(const StudyEffect &, const StudyEffect &) = default;
};

template <> struct EnumNames<StudyEffect::Type> {
    // In Type order, so index 1 gives "Sfx".
    static constexpr std::array<std::string_view, 9> names{
        "PlayAudio",      "Sfx",   "Feedback",        "CancelPending", "PersistAttempt",
        "MasteryChanged", "Focus", "SessionFinished", "ExitRequested"};
};

QW_JSON_RECORD(StudyEffect)

} // namespace qw
