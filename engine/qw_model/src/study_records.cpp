/*
 * Converts the records that describe a running study session between JSON and structs. PhaseState
 * is the widest: it nests the planned step and the quiz view, which in turn holds its options,
 * while TypingDelta holds a list of character cells. Each pair of functions must agree on key
 * names and on which fields are optional, because a required key missing from the output would
 * make it unreadable. The readers check presence and type field by field, but do not compare
 * fields with each other.
 */
#include "qw/study_records.h"

namespace qw {

PlannedStep JsonRead<PlannedStep>::read(const JsonNode &node) {
    ObjectReader r(node);
    PlannedStep s;
    s.kind = r.required<StepKind>("kind");
    s.policy = r.optional<std::string>("policy");
    // Goes through the HintLevel reader, so a number outside the level's range fails here. Unlike
    // a configured StepSpec, where hint may be absent, a planned step must have one.
    s.hint = r.required<HintLevel>("hint");
    s.round = r.required<std::uint8_t>("round");
    s.reads_on_show = r.required<bool>("reads_on_show");
    s.reads_on_done = r.required<bool>("reads_on_done");
    s.on_wrong = r.required<QuizOnWrong>("on_wrong");
    s.inserted = r.required<bool>("inserted");
    return s;
}

void JsonWrite<PlannedStep>::write(JsonWriter &w, const PlannedStep &s) {
    w.begin_object();
    w.field("kind", s.kind);
    // The one key that can be absent from a planned step; the rest are written in any case, false
    // flags included, since the reader requires them.
    w.optional_field("policy", s.policy);
    w.field("hint", s.hint);
    w.field("round", s.round);
    w.field("reads_on_show", s.reads_on_show);
    w.field("reads_on_done", s.reads_on_done);
    w.field("on_wrong", s.on_wrong);
    w.field("inserted", s.inserted);
    w.end_object();
}

CharCell JsonRead<CharCell>::read(const JsonNode &node) {
    ObjectReader r(node);
    CharCell c;
    // A string rather than a char, so a cell can hold a letter that takes several bytes in UTF-8,
    // such as an accented one.
    c.ch = r.required<std::string>("ch");
    c.state = r.required<SemanticCharState>("state");
    c.marked = r.required<bool>("marked");
    return c;
}

void JsonWrite<CharCell>::write(JsonWriter &w, const CharCell &c) {
    w.begin_object();
    w.field("ch", c.ch);
    w.field("state", c.state);
    w.field("marked", c.marked);
    w.end_object();
}

TypingDelta JsonRead<TypingDelta>::read(const JsonNode &node) {
    ObjectReader r(node);
    TypingDelta t;
    // An empty array is accepted, but the key must be there.
    t.cells = r.required<std::vector<CharCell>>("cells");
    // Not checked against the number of cells; a user of this record that indexes with it has to
    // do so.
    t.cursor = r.required<std::uint32_t>("cursor");
    // Required even when done is true, so a writer with no next key must still supply some string.
    t.next_key = r.required<std::string>("next_key");
    t.done = r.required<bool>("done");
    return t;
}

void JsonWrite<TypingDelta>::write(JsonWriter &w, const TypingDelta &t) {
    w.begin_object();
    w.field("cells", t.cells);
    w.field("cursor", t.cursor);
    w.field("next_key", t.next_key);
    w.field("done", t.done);
    w.end_object();
}

QuizOptionView JsonRead<QuizOptionView>::read(const JsonNode &node) {
    ObjectReader r(node);
    QuizOptionView o;
    o.id = r.required<std::uint32_t>("id");
    o.en = r.required<std::string>("en");
    o.vi = r.required<std::string>("vi");
    o.ipa = r.optional<std::string>("ipa");
    // Has three states: absent, true and false. Absent means that the document does not say, so it
    // must not be treated as false.
    o.is_correct = r.optional<bool>("is_correct");
    return o;
}

void JsonWrite<QuizOptionView>::write(JsonWriter &w, const QuizOptionView &o) {
    w.begin_object();
    w.field("id", o.id);
    w.field("en", o.en);
    w.field("vi", o.vi);
    w.optional_field("ipa", o.ipa);
    // An explicit false is a value and differs from an empty optional, so test for presence before
    // testing the flag.
    w.optional_field("is_correct", o.is_correct);
    w.end_object();
}

QuizView JsonRead<QuizView>::read(const JsonNode &node) {
    ObjectReader r(node);
    QuizView q;
    q.prompt = r.required<std::string>("prompt");
    q.options = r.required<std::vector<QuizOptionView>>("options");
    // Absent means that no choice is recorded. Since 0 is a possible number, test the optional
    // itself and not its value for truth.
    q.chosen = r.optional<std::uint32_t>("chosen");
    return q;
}

void JsonWrite<QuizView>::write(JsonWriter &w, const QuizView &q) {
    w.begin_object();
    w.field("prompt", q.prompt);
    // The options keep their order through the QuizOptionView writer, so a reader sees them in the
    // sequence the sender used.
    w.field("options", q.options);
    w.optional_field("chosen", q.chosen);
    w.end_object();
}

PhaseState JsonRead<PhaseState>::read(const JsonNode &node) {
    ObjectReader r(node);
    PhaseState p;
    p.item_index = r.required<std::uint32_t>("item_index");
    p.item_count = r.required<std::uint32_t>("item_count");
    p.item_ref = r.required<std::string>("item_ref");
    // May be absent, while step_index and step_count are still required. Code that uses the step
    // must test for it and not infer it from the count.
    p.step = r.optional<PlannedStep>("step");
    p.step_index = r.required<std::uint32_t>("step_index");
    p.step_count = r.required<std::uint32_t>("step_count");
    p.in_wrong_clear = r.required<bool>("in_wrong_clear");
    // Checked by the MasteryStage reader, so an out-of-range stage makes the whole phase fail to
    // load.
    p.stage = r.required<MasteryStage>("stage");
    p.en = r.required<std::string>("en");
    p.vi = r.required<std::string>("vi");
    p.ipa = r.optional<std::string>("ipa");
    p.image = r.optional<std::string>("image");
    // Present as a complete quiz or not at all: once the key holds an object, a missing prompt or
    // options list is an error.
    p.quiz = r.optional<QuizView>("quiz");
    p.finished = r.required<bool>("finished");
    return p;
}

// Follows the key order of the reader. item_count and step_count are written as stored, not
// computed from other fields.
void JsonWrite<PhaseState>::write(JsonWriter &w, const PhaseState &p) {
    w.begin_object();
    w.field("item_index", p.item_index);
    w.field("item_count", p.item_count);
    w.field("item_ref", p.item_ref);
    w.optional_field("step", p.step);
    w.field("step_index", p.step_index);
    w.field("step_count", p.step_count);
    w.field("in_wrong_clear", p.in_wrong_clear);
    w.field("stage", p.stage);
    w.field("en", p.en);
    w.field("vi", p.vi);
    w.optional_field("ipa", p.ipa);
    w.optional_field("image", p.image);
    w.optional_field("quiz", p.quiz);
    w.field("finished", p.finished);
    w.end_object();
}

// The flags here are already settled values: each is required, and none is derived from hint while
// reading. A document can therefore combine a hint level with any set of flags.
DisplayState JsonRead<DisplayState>::read(const JsonNode &node) {
    ObjectReader r(node);
    DisplayState d;
    d.phase_key = r.required<std::string>("phase_key");
    d.hint = r.required<HintLevel>("hint");
    d.show_text = r.required<bool>("show_text");
    d.show_first_letter = r.required<bool>("show_first_letter");
    d.show_word_length = r.required<bool>("show_word_length");
    d.highlight_next_key = r.required<bool>("highlight_next_key");
    d.show_image = r.required<bool>("show_image");
    d.show_meaning = r.required<bool>("show_meaning");
    d.show_sentence_meaning = r.required<bool>("show_sentence_meaning");
    d.show_example = r.required<bool>("show_example");
    // Order and repeated entries are kept as they come, and the names are not checked against a
    // list.
    d.audio_buttons = r.required<std::vector<std::string>>("audio_buttons");
    d.gloss_mode = r.required<std::string>("gloss_mode");
    return d;
}

// Hint and the flags are written separately, so the text does not depend on a hint table to be
// understood.
void JsonWrite<DisplayState>::write(JsonWriter &w, const DisplayState &d) {
    w.begin_object();
    w.field("phase_key", d.phase_key);
    w.field("hint", d.hint);
    w.field("show_text", d.show_text);
    w.field("show_first_letter", d.show_first_letter);
    w.field("show_word_length", d.show_word_length);
    w.field("highlight_next_key", d.highlight_next_key);
    w.field("show_image", d.show_image);
    w.field("show_meaning", d.show_meaning);
    w.field("show_sentence_meaning", d.show_sentence_meaning);
    w.field("show_example", d.show_example);
    w.field("audio_buttons", d.audio_buttons);
    w.field("gloss_mode", d.gloss_mode);
    w.end_object();
}

MetricsSnapshot JsonRead<MetricsSnapshot>::read(const JsonNode &node) {
    ObjectReader r(node);
    MetricsSnapshot m;
    // The rates are stored as whole numbers next to the raw counters. They are not recomputed from
    // keys, ok and errs when read, so a document whose numbers disagree loads unchanged.
    m.wpm = r.required<std::int32_t>("wpm");
    m.raw_wpm = r.required<std::int32_t>("raw_wpm");
    m.acc = r.required<std::int32_t>("acc");
    m.keys = r.required<std::int32_t>("keys");
    m.ok = r.required<std::int32_t>("ok");
    m.errs = r.required<std::int32_t>("errs");
    // The one floating-point field, so a duration with a fraction of a millisecond is kept.
    m.active_ms = r.required<double>("active_ms");
    return m;
}

// A snapshot with no activity still writes all its keys with zeros, as the reader accepts no
// missing metric.
void JsonWrite<MetricsSnapshot>::write(JsonWriter &w, const MetricsSnapshot &m) {
    w.begin_object();
    w.field("wpm", m.wpm);
    w.field("raw_wpm", m.raw_wpm);
    w.field("acc", m.acc);
    w.field("keys", m.keys);
    w.field("ok", m.ok);
    w.field("errs", m.errs);
    w.field("active_ms", m.active_ms);
    w.end_object();
}

} // namespace qw
