/*
 * Converts the learner's preferences to and from a JSON object, one key per field, and answers a
 * skill's hint level. The writer and the reader name the same keys, so a field added to one must
 * be added to the other or it is lost between runs. Enumerations travel as their raw values, and
 * nested rows and levels use their own types' conversions. The reader fills the given object field
 * by field, so an exception leaves it partly overwritten.
 */
#include "AppTypes/Prefs.h"

#include "KQCompete/Nickname.h"
#include "MasteryV2/JsonRead.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace apptypes {

using namespace masteryv2::jsonread;
using masteryv2::JsonReadError;

int Prefs::hint(Skill skill) const {
    auto it = hints.find(std::string(skill.rawValue()));
    // A skill without an entry gets level 5; the lookup does not add one to the map.
    return it == hints.end() ? 5 : it->second;
}

std::string Prefs::newGuestName() {
    return kqcompete::Nickname::guest();
}

void to_json(nlohmann::ordered_json &j, const Prefs &p) {
    // Replaces whatever j held. An ordered object keeps insertion order, so the order of the
    // assignments below is the order of keys in the written text.
    j = nlohmann::ordered_json::object();
    j["scale"] = p.scale;
    j["fontSize"] = p.fontSize;
    j["lineWidth"] = p.lineWidth;
    j["autoFullscreen"] = p.autoFullscreen;
    // Created before the loop so that an empty map is still written as {}.
    j["hints"] = nlohmann::ordered_json::object();
    for (const auto &[skill, level] : p.hints)
        j["hints"][skill] = level;
    j["adaptiveHint"] = p.adaptiveHint;
    j["retryMissedInRound"] = p.retryMissedInRound;
    j["voice"] = p.voice;
    j["imageStyle"] = p.imageStyle;
    j["sayShow"] = p.sayShow;
    j["wordAudio"] = p.wordAudio;
    j["autoPlay"] = p.autoPlay;
    // JSON has no NaN or infinity, and the library would write either as null, so such a rate is
    // stored as 1.0.
    j["rate"] = std::isfinite(p.rate) ? p.rate : 1.0;
    j["showIPA"] = p.showIPA;
    j["showMeaning"] = p.showMeaning;
    j["typeMeaning"] = p.typeMeaning;
    j["quizAfterTyping"] = p.quizAfterTyping;
    j["showKeyboard"] = p.showKeyboard;
    j["useSystemKeyboard"] = p.useSystemKeyboard;
    j["selfRate"] = p.selfRate;
    j["remind"] = p.remind;
    j["remindHour"] = p.remindHour;
    j["remindMinute"] = p.remindMinute;
    j["goalMinutes"] = p.goalMinutes;
    j["sounds"] = p.sounds;
    j["keyClick"] = p.keyClick;
    j["themeSounds"] = p.themeSounds;
    j["menuBar"] = p.menuBar;
    j["guestName"] = p.guestName;
    j["showPOS"] = p.showPOS;
    j["showImage"] = p.showImage;
    j["keepEmptyImageFrame"] = p.keepEmptyImageFrame;
    j["showMasteryTree"] = p.showMasteryTree;
    j["showSpeedAccuracy"] = p.showSpeedAccuracy;
    j["showPromptVi"] = p.showPromptVi;
    j["allowManualMastery"] = p.allowManualMastery;
    j["showMasteryReason"] = p.showMasteryReason;
    j["bilingualEnabled"] = p.bilingualEnabled;
    j["bilingualOrder"] = masteryv2::rawValue(p.bilingualOrder);
    j["vietnameseToneMode"] = masteryv2::rawValue(p.vietnameseToneMode);
    j["vietnameseInputMethod"] = kqtyping::rawValue(p.vietnameseInputMethod);
    j["newBatchSize"] = p.newBatchSize;
    j["fixedHintV2"] = p.fixedHintV2;
    // Starts as an array so that no levels gives [], which from_json accepts; it throws on
    // anything but a list.
    j["hintLevelsV2"] = nlohmann::ordered_json::array();
    for (const auto &level : p.hintLevelsV2)
        j["hintLevelsV2"].push_back(level);
    j["lessonStepConfigs"] = nlohmann::ordered_json::object();
    for (const auto &[skill, rows] : p.lessonStepConfigs) {
        // The reference is used only within this pass. Adding the next skill may move the ordered
        // object's elements, so it must not be kept across passes. A skill without rows is still
        // written, as [].
        auto &list = j["lessonStepConfigs"][skill] = nlohmann::ordered_json::array();
        for (const auto &row : rows)
            list.push_back(row);
    }
    j["debugKeystrokeLog"] = p.debugKeystrokeLog;
}

void from_json(const nlohmann::json &j, Prefs &p) {
    object(j, "prefs");
    p.scale = int32At(j, "scale");
    p.fontSize = int32At(j, "fontSize");
    p.lineWidth = int32At(j, "lineWidth");
    p.autoFullscreen = boolAt(j, "autoFullscreen");
    // Cleared first because p may already hold entries, and skills not in the document would
    // otherwise survive the load.
    p.hints.clear();
    for (const auto &[skill, level] : object(field(j, "hints"), "hints").items())
        p.hints[skill] = integer32(level, "hints");
    p.adaptiveHint = boolAt(j, "adaptiveHint");
    p.retryMissedInRound = boolAt(j, "retryMissedInRound");
    p.voice = textAt(j, "voice");
    p.imageStyle = textAt(j, "imageStyle");
    p.sayShow = boolAt(j, "sayShow");
    p.wordAudio = boolAt(j, "wordAudio");
    p.autoPlay = boolAt(j, "autoPlay");
    p.rate = numberAt(j, "rate");
    // The same fallback as in to_json, so p.rate is finite after either path.
    if (!std::isfinite(p.rate))
        p.rate = 1.0;
    p.showIPA = boolAt(j, "showIPA");
    p.showMeaning = boolAt(j, "showMeaning");
    p.typeMeaning = boolAt(j, "typeMeaning");
    p.quizAfterTyping = boolAt(j, "quizAfterTyping");
    p.showKeyboard = boolAt(j, "showKeyboard");
    p.useSystemKeyboard = boolAt(j, "useSystemKeyboard");
    p.selfRate = boolAt(j, "selfRate");
    p.remind = boolAt(j, "remind");
    p.remindHour = int32At(j, "remindHour");
    p.remindMinute = int32At(j, "remindMinute");
    p.goalMinutes = int32At(j, "goalMinutes");
    p.sounds = boolAt(j, "sounds");
    p.keyClick = boolAt(j, "keyClick");
    p.themeSounds = boolAt(j, "themeSounds");
    p.menuBar = boolAt(j, "menuBar");
    p.guestName = textAt(j, "guestName");
    p.showPOS = boolAt(j, "showPOS");
    p.showImage = boolAt(j, "showImage");
    p.keepEmptyImageFrame = boolAt(j, "keepEmptyImageFrame");
    p.showMasteryTree = boolAt(j, "showMasteryTree");
    p.showSpeedAccuracy = boolAt(j, "showSpeedAccuracy");
    p.showPromptVi = boolAt(j, "showPromptVi");
    p.allowManualMastery = boolAt(j, "allowManualMastery");
    p.showMasteryReason = boolAt(j, "showMasteryReason");
    p.bilingualEnabled = boolAt(j, "bilingualEnabled");
    masteryv2::from_json(field(j, "bilingualOrder"), p.bilingualOrder);
    masteryv2::from_json(field(j, "vietnameseToneMode"), p.vietnameseToneMode);
    {
        std::string raw = textAt(j, "vietnameseInputMethod");
        auto method = kqtyping::vietnameseInputMethodFromRaw(raw);
        // An unknown name ends the whole load with the name in the message, instead of falling
        // back to some method.
        if (!method)
            throw JsonReadError("unknown Vietnamese input method \"" + raw + "\"");
        p.vietnameseInputMethod = *method;
    }
    p.newBatchSize = int32At(j, "newBatchSize");
    p.fixedHintV2 = int32At(j, "fixedHintV2");
    p.hintLevelsV2.clear();
    const auto &levels = field(j, "hintLevelsV2");
    // Checked by hand because a range loop would also run over an object's values, and would take
    // null for an empty list.
    if (!levels.is_array())
        throw JsonReadError("\"hintLevelsV2\": expected a list");
    for (const auto &level : levels)
        p.hintLevelsV2.push_back(level.get<HintLevelConfig>());
    p.lessonStepConfigs.clear();
    for (const auto &[skill, rows] :
         object(field(j, "lessonStepConfigs"), "lessonStepConfigs").items()) {
        if (!rows.is_array())
            throw JsonReadError("\"lessonStepConfigs\": expected lists");
        // Indexing creates the entry before any row is read, so a skill stored with [] comes back
        // with an empty table and stays distinct from a skill that has no entry.
        auto &table = p.lessonStepConfigs[skill];
        for (const auto &row : rows)
            table.push_back(row.get<LessonStepRow>());
    }
    p.debugKeystrokeLog = boolAt(j, "debugKeystrokeLog");
}

} // namespace apptypes
