/*
 * Maps each study effect to a flat JSON object whose "type" selects the other keys. Reading
 * switches on the type and builds the matching case; writing emits the type, then visits the
 * variant for the payload. A new effect therefore needs a case in the switch and, if it carries
 * data, an overload in the visitor.
 */
#include "qw/study_effect.h"

namespace qw {

StudyEffect JsonRead<StudyEffect>::read(const JsonNode &node) {
    ObjectReader r(node);
    using T = StudyEffect::Type;
    switch (r.required<T>("type")) {
    case T::PlayAudio:
        // Braced initializers are evaluated left to right, so a missing item_ref is reported
        // before a missing text or rate.
        return StudyEffect::PlayAudio{r.required<std::string>("item_ref"),
                                      r.required<std::string>("text"), r.required<float>("rate")};
    case T::Sfx:
        return StudyEffect::Sfx{r.required<SfxKind>("kind")};
    case T::Feedback:
        return StudyEffect::Feedback{r.required<UiFeedback>("kind")};
    case T::CancelPending:
        return StudyEffect::CancelPending{};
    case T::PersistAttempt:
        return StudyEffect::PersistAttempt{r.required<AttemptRecord>("record")};
    case T::MasteryChanged:
        return StudyEffect::MasteryChanged{
            r.required<std::string>("item_ref"), r.required<MasteryStage>("from"),
            r.required<MasteryStage>("to"), r.required<bool>("manual")};
    case T::Focus:
        return StudyEffect::Focus{r.required<FocusTarget>("target")};
    case T::SessionFinished:
        return StudyEffect::SessionFinished{};
    case T::ExitRequested:
        return StudyEffect::ExitRequested{};
    }
    // Covers a type value that no case handles, and ends the function on a path that has no effect
    // to return.
    node.fail("unknown effect");
}

namespace {

// An exact overload is preferred to the template at the end. A payload case without its own
// overload would still compile, but would write just its type.
struct EffectWriter {
    JsonWriter &w;

    void operator()(const StudyEffect::PlayAudio &e) {
        w.field("item_ref", e.item_ref);
        w.field("text", e.text);
        w.field("rate", e.rate);
    }
    void operator()(const StudyEffect::Sfx &e) { w.field("kind", e.kind); }
    void operator()(const StudyEffect::Feedback &e) { w.field("kind", e.kind); }
    void operator()(const StudyEffect::PersistAttempt &e) { w.field("record", e.record); }
    void operator()(const StudyEffect::MasteryChanged &e) {
        w.field("item_ref", e.item_ref);
        w.field("from", e.from);
        w.field("to", e.to);
        w.field("manual", e.manual);
    }
    void operator()(const StudyEffect::Focus &e) { w.field("target", e.target); }
    // Cases without payload carry only their type.
    template <class Case> void operator()(const Case &) {}
};

} // namespace

void JsonWrite<StudyEffect>::write(JsonWriter &w, const StudyEffect &e) {
    w.begin_object();
    // Written outside the visitor so that it comes first for every case.
    w.field("type", e.type());
    std::visit(EffectWriter{w}, e.value);
    w.end_object();
}

} // namespace qw
