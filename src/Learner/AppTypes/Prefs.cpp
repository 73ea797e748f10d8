/*
 * Converts the learner's preferences to and from JSON and answers two small queries on them. A
 * single field list, jsonFields, is meant for both directions, so the keys written and the keys
 * read cannot drift apart. Both to_json and from_json replace a speech rate that is not finite by
 * 1.0, the first in a copy and the second after reading.
 */
#include "Learner/AppTypes/Prefs.h"

#include "Foundation/JsonRead.h"
#include "Foundation/JsonWrite.h"
#include "KQCompete/Nickname.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace apptypes {

// Looks up with find, not operator[], so that asking about a skill without an entry adds nothing
// to the map. The stored number is returned as it is, without clamping it to 0..5.
int Prefs::hint(Skill skill) const {
    auto it = hints.find(std::string(skill.rawValue()));
    return it == hints.end() ? 5 : it->second;
}

std::string Prefs::newGuestName() {
    return kqcompete::Nickname::guest();
}

// Every key is required; the writer keeps this order.
template <class Io> void jsonFields(Io &io, Prefs &p) {
    // A field of Prefs left out of this list is not saved and comes back with its default. A key
    // added here makes older saved text without it unreadable.
    io.required("scale", p.scale);
    io.required("fontSize", p.fontSize);
    io.required("lineWidth", p.lineWidth);
    io.required("autoFullscreen", p.autoFullscreen);
    io.required("hints", p.hints);
    io.required("adaptiveHint", p.adaptiveHint);
    io.required("retryMissedInRound", p.retryMissedInRound);
    io.required("voice", p.voice);
    io.required("imageStyle", p.imageStyle);
    io.required("sayShow", p.sayShow);
    io.required("wordAudio", p.wordAudio);
    io.required("autoPlay", p.autoPlay);
    io.required("rate", p.rate);
    io.required("showIPA", p.showIPA);
    io.required("showMeaning", p.showMeaning);
    io.required("typeMeaning", p.typeMeaning);
    io.required("quizAfterTyping", p.quizAfterTyping);
    io.required("showKeyboard", p.showKeyboard);
    io.required("useSystemKeyboard", p.useSystemKeyboard);
    io.required("selfRate", p.selfRate);
    io.required("remind", p.remind);
    io.required("remindHour", p.remindHour);
    io.required("remindMinute", p.remindMinute);
    io.required("goalMinutes", p.goalMinutes);
    io.required("sounds", p.sounds);
    io.required("keyClick", p.keyClick);
    io.required("themeSounds", p.themeSounds);
    io.required("menuBar", p.menuBar);
    io.required("guestName", p.guestName);
    io.required("showPOS", p.showPOS);
    io.required("showImage", p.showImage);
    io.required("keepEmptyImageFrame", p.keepEmptyImageFrame);
    io.required("showMasteryTree", p.showMasteryTree);
    io.required("showSpeedAccuracy", p.showSpeedAccuracy);
    io.required("showPromptVi", p.showPromptVi);
    io.required("allowManualMastery", p.allowManualMastery);
    io.required("showMasteryReason", p.showMasteryReason);
    io.required("bilingualEnabled", p.bilingualEnabled);
    io.required("bilingualOrder", p.bilingualOrder);
    io.required("vietnameseToneMode", p.vietnameseToneMode);
    io.required("vietnameseInputMethod", p.vietnameseInputMethod);
    io.required("newBatchSize", p.newBatchSize);
    io.required("fixedHintV2", p.fixedHintV2);
    io.required("hintLevelsV2", p.hintLevelsV2);
    io.required("lessonStepConfigs", p.lessonStepConfigs);
    io.required("debugKeystrokeLog", p.debugKeystrokeLog);
}

void to_json(nlohmann::ordered_json &j, const Prefs &p) {
    // The correction below goes into a copy, since the caller's record is const.
    Prefs out = p;
    // A rate that is not a number would not survive the round trip.
    if (!std::isfinite(out.rate))
        out.rate = 1.0;
    j = foundation::json::write<nlohmann::ordered_json>(out);
}

void from_json(const nlohmann::json &j, Prefs &p) {
    // The record is read whole before it is assigned, so a read that throws leaves `p` as it was.
    p = foundation::json::read<Prefs>(j);
    if (!std::isfinite(p.rate))
        p.rate = 1.0;
}

} // namespace apptypes
