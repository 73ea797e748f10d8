// Reading attempt logs straight from the parser's events, without building a JSON tree:
// logs from two devices can hold tens of thousands of turns, and the tree would cost more
// than everything else the merge does. It applies the same rules as JsonRead<AttemptRecord>
// (required keys, null for optional keys, repeated keys, types and ranges, unknown keys
// skipped) and reports the same error texts; only a record with several faults may name a
// different one of them first.

#include "qw/attempt.h"

#include "json_syntax.h"

#include <array>
#include <bit>
#include <limits>

namespace qw {

namespace {

// The values serve three purposes: index into field_names, bit number in seen_, and order for
// required_mask. The required fields must therefore stay together before Grade, and a new optional
// field belongs after it.
enum Field : int {
    ItemRef,
    Step,
    AtMs,
    Hint,
    Errs,
    Skipped,
    CharCount,
    TypingMs,
    FirstKeyMs,
    MaxGapMs,
    ConfigVersion,
    Grade,
    QuizCorrect,
    SelfRate,
    ManualStage,
    Device,
    FieldCount,
    Unknown = -1,
};

// Same order as Field, since both lookups go by position.
constexpr std::array<std::string_view, FieldCount> field_names{
    "itemRef",     "step",     "atMs",        "hint",     "errs",          "skipped",
    "charCount",   "typingMs", "firstKeyMs",  "maxGapMs", "configVersion", "grade",
    "quizCorrect", "selfRate", "manualStage", "device"};

// Fields that must be present, in the order their absence is reported.
constexpr std::uint32_t required_mask = (1u << Grade) - 1;

// The match is exact, so a key in different case counts as Unknown and its value is skipped.
Field field_of(std::string_view key) {
    for (int i = 0; i < FieldCount; ++i)
        if (field_names[static_cast<std::size_t>(i)] == key)
            return static_cast<Field>(i);
    return Unknown;
}

// One scalar value as the parser reported it.
struct Scalar {
    enum Kind { Null, Bool, Int, Uint, Float, String } kind;
    bool b = false;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    // Points at the string the parser handed to the callback, so it is used only while that
    // callback runs.
    std::string *s = nullptr;
};

// Int and Uint share one word, and the words equal those of kind_of in the tree reader, which
// keeps the error texts of both readers alike.
const char *kind_name(Scalar::Kind k) {
    switch (k) {
    case Scalar::Null:
        return "null";
    case Scalar::Bool:
        return "boolean";
    case Scalar::Int:
    case Scalar::Uint:
        return "integer";
    case Scalar::Float:
        return "float";
    case Scalar::String:
        return "string";
    }
    return "value";
}

// Turns parser events into records, with depth_ telling what an event belongs to. Opening an
// object at depth 1 starts a record, key() selects the field, the next scalar is assigned to it,
// and closing back to depth 1 checks and stores the record. The callbacks return true throughout;
// faults leave as exceptions.
class AttemptLogDecoder {
public:
    AttemptLog log;

    bool null() { return scalar({Scalar::Null}); }
    bool boolean(bool v) {
        Scalar s{Scalar::Bool};
        s.b = v;
        return scalar(s);
    }
    bool number_integer(std::int64_t v) {
        Scalar s{Scalar::Int};
        s.i = v;
        return scalar(s);
    }
    bool number_unsigned(std::uint64_t v) {
        Scalar s{Scalar::Uint};
        s.u = v;
        return scalar(s);
    }
    bool number_float(double v, std::string_view) {
        Scalar s{Scalar::Float};
        s.d = v;
        return scalar(s);
    }
    bool string(std::string &v) {
        Scalar s{Scalar::String};
        s.s = &v;
        return scalar(s);
    }

    bool start_object(std::size_t) { return container("object"); }
    bool start_array(std::size_t) { return container("array"); }

    // Only the brace that closes a record brings the depth to 1. In [{"x":{"y":1}}] with x
    // unknown, the inner brace goes from 3 to 2 and is ignored, and the outer one goes from 2 to 1
    // and finishes the record.
    bool end_object() {
        if (--depth_ == 1)
            finish_record();
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }

    // Keys deeper than a record belong to an unknown field's value, so an "itemRef" in there must
    // neither change field_ nor count as seen.
    bool key(std::string &k) {
        if (depth_ != 2)
            return true;
        field_ = field_of(k);
        if (field_ != Unknown) {
            // Unknown keys have no bit, so they may repeat freely. The check must come after the
            // Unknown test, because a shift by -1 is undefined.
            auto bit = 1u << field_;
            if (seen_ & bit)
                fail_here("field \"" + k + "\" given twice");
            seen_ |= bit;
        }
        return true;
    }

private:
    // Containers open: 1 inside the log, 2 inside a record, more inside an unknown field.
    int depth_ = 0;
    // 0-based position in the log of the record being read, used for error paths; finish_record
    // advances it.
    std::size_t index_ = 0;
    // While this is Unknown, scalars and containers inside the record are skipped.
    Field field_ = Unknown;
    // One bit per Field met in the current record, for finding both repeated and missing keys.
    std::uint32_t seen_ = 0;
    AttemptRecord record_;

    std::string record_path() const { return "$[" + std::to_string(index_) + "]"; }

    [[noreturn]] void fail_here(const std::string &message) const {
        throw CoreError::json(message + " at " + record_path());
    }

    // Needs a known field_, since Unknown would index field_names out of bounds. Callers get here
    // only at depth 2 after checking that.
    [[noreturn]] void fail_field(const std::string &message) const {
        throw CoreError::json(message + " at " + record_path() + "." +
                              std::string(field_names[static_cast<std::size_t>(field_)]));
    }

    // The depth chooses the path in the message: "$" for the document, "$[3]" for the fourth
    // record, "$[3].errs" for a field of it.
    [[noreturn]] void wrong_type(const char *expected, const char *found) const {
        if (depth_ == 0)
            throw CoreError::json(std::string("expected ") + expected + ", found " + found +
                                  " at $");
        if (depth_ == 1)
            fail_here(std::string("expected ") + expected + ", found " + found);
        fail_field(std::string("expected ") + expected + ", found " + found);
    }

    bool container(const char *kind) {
        if (depth_ == 0) {
            if (std::string_view(kind) != "array")
                wrong_type("an array", kind);
        } else if (depth_ == 1) {
            if (std::string_view(kind) != "object")
                wrong_type("an object", kind);
            // The previous record was moved into the log and its bits are still set, so both start
            // afresh. field_ needs no reset, because a key comes before any value in an object.
            seen_ = 0;
            record_ = AttemptRecord();
        } else if (depth_ == 2 && field_ != Unknown) {
            // Every known field holds a scalar, so an array or object under one is a type error;
            // under an unknown key it is entered and ignored.
            wrong_type(expected_of(field_), kind);
        }
        // Raised only after the checks, because wrong_type takes its path from the depth of the
        // container's parent.
        ++depth_;
        return true;
    }

    // The texts must match those of the scalar readers below, so that a field names the same
    // expected type whether it meets a container or a wrong scalar. The default covers the integer
    // and level fields.
    static const char *expected_of(Field f) {
        switch (f) {
        case ItemRef:
        case Step:
        case ConfigVersion:
        case Grade:
        case Device:
            return "a string";
        case AtMs:
        case TypingMs:
        case FirstKeyMs:
        case MaxGapMs:
            return "a number";
        case Skipped:
        case QuizCorrect:
            return "a boolean";
        default:
            return "an integer";
        }
    }

    // Values under an unknown key, or nested below one, pass without any check.
    bool scalar(const Scalar &v) {
        if (depth_ == 0)
            wrong_type("an array", kind_name(v.kind));
        if (depth_ == 1)
            wrong_type("an object", kind_name(v.kind));
        if (depth_ == 2 && field_ != Unknown)
            assign(v);
        return true;
    }

    // Moves the text out of the parser's string although the method is const, so it can be called
    // once per value.
    std::string take_string(const Scalar &v) const {
        if (v.kind != Scalar::String)
            wrong_type("a string", kind_name(v.kind));
        return std::move(*v.s);
    }

    // Whole numbers are accepted for fields of type double; those beyond 2^53 may be rounded.
    double number(const Scalar &v) const {
        switch (v.kind) {
        case Scalar::Int:
            return static_cast<double>(v.i);
        case Scalar::Uint:
            return static_cast<double>(v.u);
        case Scalar::Float:
            return v.d;
        default:
            wrong_type("a number", kind_name(v.kind));
        }
    }

    bool boolean_of(const Scalar &v) const {
        if (v.kind != Scalar::Bool)
            wrong_type("a boolean", kind_name(v.kind));
        return v.b;
    }

    // An integer in lo..hi, as JsonRead of the integer types reads it.
    std::int64_t integer(const Scalar &v, std::int64_t lo, std::int64_t hi) const {
        // The cast of hi needs hi >= 0, and skipping lo needs lo <= 0; both hold for the ranges
        // used here. With 0..255, 255 passes and 256 falls through to the range error.
        if (v.kind == Scalar::Uint) {
            if (v.u <= static_cast<std::uint64_t>(hi))
                return static_cast<std::int64_t>(v.u);
        } else if (v.kind == Scalar::Int) {
            if (v.i >= lo && v.i <= hi)
                return v.i;
        } else {
            wrong_type("an integer", kind_name(v.kind));
        }
        fail_field("integer out of range");
    }

    // A level read as a signed 64-bit value, failing with the level's own text.
    template <class Level> Level level(const Scalar &v) const {
        // Such a value would not survive the cast to signed below, so it is reported first, with
        // its unsigned value. Level range errors carry no path, unlike those of the plain
        // integers.
        if (v.kind == Scalar::Uint &&
            v.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw CoreError::json(Level::range_error(v.u));
        if (v.kind != Scalar::Int && v.kind != Scalar::Uint)
            wrong_type("an integer", kind_name(v.kind));
        std::int64_t n = v.kind == Scalar::Int ? v.i : static_cast<std::int64_t>(v.u);
        if (auto l = Level::try_from(n))
            return *l;
        throw CoreError::json(Level::range_error(n));
    }

    // Called only for a known field of the open record. Null clears the four fields from Grade to
    // ManualStage; for the others, Device included, it is a type error.
    void assign(const Scalar &v) {
        constexpr auto i32min = std::numeric_limits<std::int32_t>::min();
        constexpr auto i32max = std::numeric_limits<std::int32_t>::max();
        AttemptRecord &r = record_;
        switch (field_) {
        case ItemRef:
            r.item_ref = take_string(v);
            break;
        case Step: {
            std::string s = take_string(v);
            auto k = step_kind_from_text(s);
            if (!k)
                fail_field("unknown step kind \"" + s + "\"");
            r.step = *k;
            break;
        }
        case AtMs:
            r.at_ms = number(v);
            break;
        case Hint:
            r.hint = level<HintLevel>(v);
            break;
        case Errs:
            r.errs = static_cast<std::int32_t>(integer(v, i32min, i32max));
            break;
        case Skipped:
            r.skipped = boolean_of(v);
            break;
        case CharCount:
            r.char_count = static_cast<std::int32_t>(integer(v, i32min, i32max));
            break;
        case TypingMs:
            r.typing_ms = number(v);
            break;
        case FirstKeyMs:
            r.first_key_ms = number(v);
            break;
        case MaxGapMs:
            r.max_gap_ms = number(v);
            break;
        case ConfigVersion:
            r.config_version = take_string(v);
            break;
        case Grade:
            if (v.kind == Scalar::Null)
                r.grade.reset();
            else
                r.grade = take_string(v);
            break;
        case QuizCorrect:
            if (v.kind == Scalar::Null)
                r.quiz_correct.reset();
            else
                r.quiz_correct = boolean_of(v);
            break;
        case SelfRate:
            if (v.kind == Scalar::Null)
                r.self_rate.reset();
            else
                r.self_rate = static_cast<std::uint8_t>(integer(v, 0, 255));
            break;
        case ManualStage:
            if (v.kind == Scalar::Null)
                r.manual_stage.reset();
            else
                r.manual_stage = level<MasteryStage>(v);
            break;
        case Device:
            r.device = take_string(v);
            break;
        default:
            break;
        }
    }

    // The lowest missing bit is the first absent field in Field order. If only itemRef and atMs
    // were seen, 0x7ff & ~0x5 is 0x7fa, whose lowest set bit is 1, so "step" is reported.
    void finish_record() {
        auto missing = required_mask & ~seen_;
        if (missing != 0) {
            int first = std::countr_zero(missing);
            fail_here("missing field \"" +
                      std::string(field_names[static_cast<std::size_t>(first)]) + "\"");
        }
        log.push_back(std::move(record_));
        ++index_;
    }
};

} // namespace

// Gives the whole log or throws: records decoded before a fault are dropped with the decoder. Only
// syntax errors are converted here, since the decoder already throws CoreError itself.
AttemptLog read_attempt_log(std::string_view json) {
    AttemptLogDecoder decoder;
    try {
        // The same depth limit as for JsonDocument, so nesting in unknown fields is bounded alike
        // by both readers.
        detail::JsonSyntax<AttemptLogDecoder> parser(json, decoder, JsonDocument::max_depth);
        parser.run();
    } catch (const detail::JsonSyntaxError &e) {
        throw CoreError::json(e.message);
    }
    // A member of a local object is not moved implicitly, so without std::move the whole log would
    // be copied.
    return std::move(decoder.log);
}

} // namespace qw
