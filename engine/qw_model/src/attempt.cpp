/*
 * Converts one attempt record to and from its JSON object and builds the text key that identifies
 * a turn when two logs are merged. Reading goes through a JSON tree node and takes the step in its
 * document spelling. Writing emits the fields in a fixed order, and merging compares that text to
 * choose between records with the same key.
 */
#include "qw/attempt.h"

#include <bit>

namespace qw {

namespace {

// The step kind in its document spelling ("type_en").
StepKind read_step_text(const JsonNode &node) {
    if (!node.value().is_string())
        node.wrong_type("a string");
    const auto &s = node.value().get_ref<const std::string &>();
    if (auto k = step_kind_from_text(s))
        return *k;
    node.fail("unknown step kind \"" + s + "\"");
}

} // namespace

// Joins device, item, step and time with '|'. The time goes in as the 16 hex digits of its raw
// bits, so records share a key only when their times are identical bit for bit: 1.0 gives
// 3ff0000000000000, while 0.0 and -0.0 give different keys.
std::string AttemptRecord::key() const {
    static constexpr char hex[] = "0123456789abcdef";
    const std::string_view step_text = step_kind_text(step);
    std::string out;
    // 19 is the three separators plus the 16 hex digits.
    out.reserve(device.size() + item_ref.size() + step_text.size() + 19);
    out += device;
    out += '|';
    out += item_ref;
    out += '|';
    out += step_text;
    out += '|';
    auto bits = std::bit_cast<std::uint64_t>(at_ms);
    for (int shift = 60; shift >= 0; shift -= 4)
        out += hex[(bits >> shift) & 0xf];
    return out;
}

AttemptRecord JsonRead<AttemptRecord>::read(const JsonNode &node) {
    ObjectReader r(node);
    AttemptRecord a;
    a.item_ref = r.required<std::string>("itemRef");
    // The step is stored in its document spelling, so it is read by read_step_text instead of
    // required<>, and its absence has to be reported here.
    if (!r.with_member("step", [&](const JsonNode &n) { a.step = read_step_text(n); }))
        node.fail("missing field \"step\"");
    a.at_ms = r.required<double>("atMs");
    a.hint = r.required<HintLevel>("hint");
    a.errs = r.required<std::int32_t>("errs");
    a.skipped = r.required<bool>("skipped");
    a.char_count = r.required<std::int32_t>("charCount");
    a.typing_ms = r.required<double>("typingMs");
    a.first_key_ms = r.required<double>("firstKeyMs");
    a.max_gap_ms = r.required<double>("maxGapMs");
    a.config_version = r.required<std::string>("configVersion");
    a.grade = r.optional<std::string>("grade");
    a.quiz_correct = r.optional<bool>("quizCorrect");
    a.self_rate = r.optional<std::uint8_t>("selfRate");
    a.manual_stage = r.optional<MasteryStage>("manualStage");
    a.device = r.with_default<std::string>("device", "");
    return a;
}

void JsonWrite<AttemptRecord>::write(JsonWriter &w, const AttemptRecord &a) {
    w.begin_object();
    w.field("itemRef", a.item_ref);
    w.field("step", step_kind_text(a.step));
    w.field("atMs", a.at_ms);
    w.field("hint", a.hint);
    w.field("errs", a.errs);
    w.field("skipped", a.skipped);
    w.field("charCount", a.char_count);
    w.field("typingMs", a.typing_ms);
    w.field("firstKeyMs", a.first_key_ms);
    w.field("maxGapMs", a.max_gap_ms);
    w.field("configVersion", a.config_version);
    w.optional_field("grade", a.grade);
    w.optional_field("quizCorrect", a.quiz_correct);
    w.optional_field("selfRate", a.self_rate);
    w.optional_field("manualStage", a.manual_stage);
    w.field("device", a.device);
    w.end_object();
}

std::string write_attempt_log(const AttemptLog &log) {
    return to_json_text(log);
}

} // namespace qw
