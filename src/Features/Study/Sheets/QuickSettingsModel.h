#pragma once
// The quick typing settings sheet's view model: four cards of setting rows (typing flow or
// bilingual typing, hints, display, sound) for the running lesson's skill, each row one field of
// the preferences; and the option tables its pickers store.

#include <optional>
#include <string>
#include <vector>

#include "Features/Study/Sheets/Choice.h"
#include "Learner/AppTypes/Prefs.h"
#include "Learner/AppTypes/Skill.h"

namespace studysheets {

// The preference field a row edits.
enum class QuickSetting {
    bilingualEnabled,
    bilingualOrder,
    vietnameseInputMethod,
    typeMeaning,
    quizAfterTyping,
    retryMissedInRound,
    adaptiveHint,
    fixedHint,
    allowManualMastery,
    showPromptVi,
    showImage,
    showIPA,
    showPOS,
    showKeyboard,
    showSpeedAccuracy,
    fontSize,
    wordAudio,
    autoPlay,
    voice,
    rate,
    sounds,
};

enum class SettingControl { toggle, segmented, popup };

struct SettingRow {
    QuickSetting setting = QuickSetting::typeMeaning;
    std::string label;
    SettingControl control = SettingControl::toggle;
    std::vector<std::string> options; // pickers: the labels in order
    std::optional<int> selected;      // pickers: none when the stored value is no option
    bool on = false;                  // toggles
    bool enabled = true;
    double opacity = 1.0;
    bool operator==(const SettingRow &) const = default;
};

struct SettingCard {
    std::string title;
    std::vector<SettingRow> rows;
    bool operator==(const SettingCard &) const = default;
};

struct QuickSettingsViewModel {
    std::string title; // "Cài đặt " and the skill's title
    std::vector<SettingCard> cards;
    bool operator==(const QuickSettingsViewModel &) const = default;
};

// Writing, reading, listening and prompt lessons are bilingual exercises.
bool bilingualSkill(apptypes::Skill skill);

QuickSettingsViewModel buildQuickSettings(apptypes::Skill skill, const apptypes::Prefs &prefs);

// The options of the pickers, in the order shown.
const std::vector<Choice<apptypes::BilingualOrder>> &bilingualOrders();
const std::vector<Choice<apptypes::VietnameseInputMethod>> &inputMethods();
const std::vector<Choice<bool>> &hintModes();
const std::vector<Choice<int>> &fixedHints();
const std::vector<Choice<int>> &fontSizes();
std::vector<Choice<std::string>> voices();
const std::vector<Choice<double>> &speechRates();

} // namespace studysheets
