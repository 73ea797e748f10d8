/*
 * Reads and writes the two shapes of step output. A transition may carry any subset of the four
 * state parts but must list its effects, while a snapshot needs all four parts plus the
 * configuration version. Both delegate the nested records to their own readers and writers.
 */
#include "qw/step_output.h"

namespace qw {

StepTransitionOutput JsonRead<StepTransitionOutput>::read(const JsonNode &node) {
    ObjectReader r(node);
    StepTransitionOutput o;
    // An absent part stays an empty optional, so a consumer can tell it from a part that holds
    // default values.
    o.typing = r.optional<TypingDelta>("typing");
    o.phase = r.optional<PhaseState>("phase");
    o.display = r.optional<DisplayState>("display");
    o.metrics = r.optional<MetricsSnapshot>("metrics");
    // Required even when nothing happens: an empty array is accepted, a missing key is not.
    o.effects = r.required<std::vector<StudyEffect>>("effects");
    return o;
}

void JsonWrite<StepTransitionOutput>::write(JsonWriter &w, const StepTransitionOutput &o) {
    w.begin_object();
    w.optional_field("typing", o.typing);
    w.optional_field("phase", o.phase);
    w.optional_field("display", o.display);
    w.optional_field("metrics", o.metrics);
    w.field("effects", o.effects);
    w.end_object();
}

StepSnapshot JsonRead<StepSnapshot>::read(const JsonNode &node) {
    ObjectReader r(node);
    StepSnapshot s;
    s.typing = r.required<TypingDelta>("typing");
    s.phase = r.required<PhaseState>("phase");
    s.display = r.required<DisplayState>("display");
    s.metrics = r.required<MetricsSnapshot>("metrics");
    s.config_version = r.required<std::string>("config_version");
    return s;
}

void JsonWrite<StepSnapshot>::write(JsonWriter &w, const StepSnapshot &s) {
    w.begin_object();
    w.field("typing", s.typing);
    w.field("phase", s.phase);
    w.field("display", s.display);
    w.field("metrics", s.metrics);
    w.field("config_version", s.config_version);
    w.end_object();
}

} // namespace qw
