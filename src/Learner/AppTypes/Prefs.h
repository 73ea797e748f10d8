#pragma once

// The learner's preferences with their defaults, stored inside the saved state.

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Learner/AppTypes/Skill.h"
#include "KQTyping/VietnameseComposer.h"
#include "Learner/MasteryV2/Bilingual.h"
#include "Learner/MasteryV2/HintLevels.h"

namespace apptypes {

using kqtyping::VietnameseInputMethod;
using masteryv2::BilingualOrder;
using masteryv2::HintLevelConfig;
using masteryv2::LessonStepRow;
using masteryv2::VietnameseToneMode;

struct Prefs {
    // Display group: the display reset puts these four back together.
    int scale = 0; // percent; 0 or less follows the system text size
    int fontSize = 1;
    int lineWidth = 1;
    bool autoFullscreen = false;

    std::map<std::string, int> hints; // skill raw value -> hint 0..5; a missing skill counts as 5
    bool adaptiveHint = true;
    bool retryMissedInRound = true;
    std::string voice = "us-af_heart";
    std::string imageStyle = "hoat-hinh";
    bool sayShow = true;
    bool wordAudio = false;
    bool autoPlay = true;
    double rate = 1.0; // speech rate factor
    bool showIPA = true;
    bool showMeaning = true;
    bool typeMeaning = true;
    bool quizAfterTyping = true;
    bool showKeyboard = true;
    bool useSystemKeyboard = false;
    bool selfRate = false;
    bool remind = false;
    int remindHour = 20;
    int remindMinute = 0;
    int goalMinutes = 10;
    bool sounds = true;
    bool keyClick = true;
    bool themeSounds = true;
    bool menuBar = true;
    std::string guestName = newGuestName(); // a new guest nickname for every fresh record
    bool showPOS = true;
    bool showImage = true;
    bool keepEmptyImageFrame = true;
    bool showMasteryTree = true;
    bool showSpeedAccuracy = true;
    bool showPromptVi = true;
    bool allowManualMastery = true;
    bool showMasteryReason = true;
    bool bilingualEnabled = true;
    BilingualOrder bilingualOrder = BilingualOrder::viFirst;
    VietnameseToneMode vietnameseToneMode = VietnameseToneMode::withTones;
    VietnameseInputMethod vietnameseInputMethod = VietnameseInputMethod::telex;
    int newBatchSize = 0; // 0 or less: the skill's default batch size
    int fixedHintV2 = 3;  // hint level at every stage when adaptiveHint is false
    std::vector<HintLevelConfig> hintLevelsV2 = HintLevelConfig::defaults();
    std::map<std::string, std::vector<LessonStepRow>> lessonStepConfigs; // skill raw value -> table
    bool debugKeystrokeLog = false;

    bool operator==(const Prefs &) const = default;

    // The hint level (0..5) chosen for `skill`; 5 when none was chosen.
    int hint(Skill skill) const;

    static std::string newGuestName();
};

// All 46 keys, in field order. Reading requires every key (throws masteryv2::JsonReadError).
void to_json(nlohmann::ordered_json &j, const Prefs &p);
void from_json(const nlohmann::json &j, Prefs &p);

} // namespace apptypes
