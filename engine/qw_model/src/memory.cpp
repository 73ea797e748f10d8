/*
 * Converts learning statistics between JSON and structs, and derives a mastery stage from them. A
 * Stat holds counters, optional scheduling values and a list of Seen entries, which go through
 * their own reader and writer. stage_of_stat parses a single Stat and asks it for its stage.
 */
#include "qw/memory.h"

namespace qw {

MasteryStage Stat::stage() const {
    // A manual stage takes precedence; n and m are consulted just when it is absent.
    if (manual)
        return MasteryStage(*manual);
    return MasteryStage::from_legacy(n, m);
}

MasteryStage stage_of_stat(std::string_view stat_json) {
    return read_json<Stat>(stat_json).stage();
}

MemoryDocument read_memory_document(std::string_view json) {
    return read_json<MemoryDocument>(json);
}

std::string write_memory_document(const MemoryDocument &doc) {
    return to_json_text(doc);
}

Seen JsonRead<Seen>::read(const JsonNode &node) {
    ObjectReader r(node);
    Seen s;
    s.at = r.required<double>("at");
    s.hint = r.required<std::int32_t>("hint");
    s.errs = r.required<std::int32_t>("errs");
    s.skipped = r.required<bool>("skipped");
    s.ms = r.optional<std::int32_t>("ms");
    s.firstMs = r.optional<std::int32_t>("firstMs");
    s.wpm = r.optional<std::int32_t>("wpm");
    return s;
}

void JsonWrite<Seen>::write(JsonWriter &w, const Seen &s) {
    w.begin_object();
    w.field("at", s.at);
    w.field("hint", s.hint);
    w.field("errs", s.errs);
    w.field("skipped", s.skipped);
    w.optional_field("ms", s.ms);
    w.optional_field("firstMs", s.firstMs);
    w.optional_field("wpm", s.wpm);
    w.end_object();
}

Stat JsonRead<Stat>::read(const JsonNode &node) {
    ObjectReader r(node);
    Stat s;
    // Missing counters become zero and a missing history becomes empty, so {} is a valid Stat
    // whose stage is from_legacy(0, 0).
    s.n = r.with_default<std::int32_t>("n", 0);
    s.m = r.with_default<std::int32_t>("m", 0);
    s.d = r.with_default<double>("d", 0);
    s.low = r.optional<double>("low");
    s.fluency = r.optional<double>("fluency");
    s.targetHint = r.optional<std::int32_t>("targetHint");
    s.nextAt = r.optional<double>("nextAt");
    s.intervalDays = r.optional<double>("intervalDays");
    s.lastGrade = r.optional<std::string>("lastGrade");
    s.h = r.with_default<std::vector<Seen>>("h", {});
    s.manual = r.optional<std::uint8_t>("manual");
    return s;
}

void JsonWrite<Stat>::write(JsonWriter &w, const Stat &s) {
    w.begin_object();
    // The counters and h are written even if they came from defaults, so reading {} and writing it
    // back yields explicit n, m, d and h keys.
    w.field("n", s.n);
    w.field("m", s.m);
    w.field("d", s.d);
    w.optional_field("low", s.low);
    w.optional_field("fluency", s.fluency);
    w.optional_field("targetHint", s.targetHint);
    w.optional_field("nextAt", s.nextAt);
    w.optional_field("intervalDays", s.intervalDays);
    w.optional_field("lastGrade", s.lastGrade);
    w.field("h", s.h);
    w.optional_field("manual", s.manual);
    w.end_object();
}

} // namespace qw
