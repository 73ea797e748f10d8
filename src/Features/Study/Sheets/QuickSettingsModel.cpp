/*
 * Describes the quick settings of a skill as cards of rows, each either a toggle or a choice from
 * a list. The choice lists pair a stored value with its label, and picker reduces such a list to
 * plain labels and a selected position, so that rows of different value types share one struct.
 * The skill decides the first card and the first display row; the remaining rows are common to
 * both layouts. Building reads the preferences and doesn't change them.
 */
#include "Features/Study/Sheets/QuickSettingsModel.h"

#include "App/Speaker/Speaker.h"
#include "Localization/Localization.h"

namespace studysheets {

using apptypes::BilingualOrder;
using apptypes::Prefs;
using apptypes::Skill;
using apptypes::VietnameseInputMethod;
using l10n::tr;

namespace {

// Leaves the options and the selection at their defaults, as a toggle carries its state in on.
SettingRow toggleRow(QuickSetting setting, std::string label, bool on) {
    SettingRow r;
    r.setting = setting;
    r.label = std::move(label);
    r.control = SettingControl::toggle;
    r.on = on;
    return r;
}

// T must be the same type in the options and in the value. The finished row keeps no T, so whoever
// handles a choice has to map the position back through the same list, in the same order.
template <class T>
SettingRow picker(QuickSetting setting, std::string label, const std::vector<Choice<T>> &options,
                  const T &value, SettingControl control = SettingControl::segmented) {
    SettingRow r;
    r.setting = setting;
    r.label = std::move(label);
    r.control = control;
    r.options = labelsOf(options);
    r.selected = indexOf(options, std::optional<T>(value));
    return r;
}

} // namespace

// These skills get the bilingual layout; every other skill gets the plain typing flow.
bool bilingualSkill(Skill skill) {
    return skill == Skill::writing || skill == Skill::reading || skill == Skill::listening ||
           skill == Skill::prompt;
}

// The list is built on the first call and kept for the rest of the run, so the reference stays
// valid and the labels keep the translation they had then. The other static lists here work the
// same way.
const std::vector<Choice<BilingualOrder>> &bilingualOrders() {
    static const std::vector<Choice<BilingualOrder>> options = {
        {BilingualOrder::viFirst, tr("Tiếng Việt")}, {BilingualOrder::enFirst, tr("Tiếng Anh")}};
    return options;
}

const std::vector<Choice<VietnameseInputMethod>> &inputMethods() {
    static const std::vector<Choice<VietnameseInputMethod>> options = {
        {VietnameseInputMethod::telex, "Telex"},
        {VietnameseInputMethod::vni, "VNI"},
        {VietnameseInputMethod::withoutTones, tr("Không dấu")}};
    return options;
}

// The stored value is the adaptive flag itself: true follows the mastery level, false uses the
// fixed level.
const std::vector<Choice<bool>> &hintModes() {
    static const std::vector<Choice<bool>> options = {{true, tr("Theo mức thuộc")},
                                                      {false, tr("Cố định")}};
    return options;
}

// Each position equals its value, so level 2 is also at index 2.
const std::vector<Choice<int>> &fixedHints() {
    static const std::vector<Choice<int>> options = {
        {0, tr("%lld", {0})}, {1, tr("%lld", {1})}, {2, tr("%lld", {2})}, {3, tr("%lld", {3})}};
    return options;
}

const std::vector<Choice<int>> &fontSizes() {
    static const std::vector<Choice<int>> options = {
        {0, tr("Nhỏ")}, {1, tr("Vừa")}, {2, tr("Lớn")}};
    return options;
}

// Returned by value and built on each call, unlike the static lists, because the entries come from
// the speaker. The id is what gets stored and the label is what is shown.
std::vector<Choice<std::string>> voices() {
    std::vector<Choice<std::string>> out;
    for (const auto &[id, label] : speaker::Speaker::voices())
        out.push_back({id, label});
    return out;
}

const std::vector<Choice<double>> &speechRates() {
    // Labelled 0,7× and 1,3×, stored as 0.75 and 1.15.
    static const std::vector<Choice<double>> options = {
        {0.75, tr("0,7×")}, {1.0, tr("1×")}, {1.15, tr("1,3×")}};
    return options;
}

QuickSettingsViewModel buildQuickSettings(Skill skill, const Prefs &p) {
    using enum QuickSetting;
    const bool bilingual = bilingualSkill(skill);
    QuickSettingsViewModel m;
    m.title = tr("Cài đặt ") + skill.title();

    SettingCard flow{bilingual ? tr("Gõ song ngữ") : tr("Luồng gõ"), {}};
    if (bilingual) {
        // The bare name is the QuickSetting enumerator that identifies the row, and the one read
        // through p is the stored value. The rows below follow the same pattern.
        flow.rows.push_back(toggleRow(bilingualEnabled, tr("Gõ song ngữ"), p.bilingualEnabled));
        flow.rows.push_back(
            picker(bilingualOrder, tr("Gõ trước"), bilingualOrders(), p.bilingualOrder));
        flow.rows.push_back(picker(vietnameseInputMethod, tr("Gõ tiếng Việt"), inputMethods(),
                                   p.vietnameseInputMethod));
    } else {
        flow.rows.push_back(toggleRow(typeMeaning, tr("Gõ nghĩa tiếng Việt"), p.typeMeaning));
        flow.rows.push_back(
            toggleRow(quizAfterTyping, tr("Trắc nghiệm sau khi gõ"), p.quizAfterTyping));
        flow.rows.push_back(
            toggleRow(retryMissedInRound, tr("Ôn lại cụm sai cuối vòng"), p.retryMissedInRound));
    }

    SettingCard hints{tr("Gợi ý"), {}};
    hints.rows.push_back(picker(adaptiveHint, tr("Mức gợi ý"), hintModes(), p.adaptiveHint));
    // Held in a variable because its enabled state and opacity are changed before it joins the
    // card.
    SettingRow fixed = picker(fixedHint, tr("Mức cố định"), fixedHints(), p.fixedHintV2);
    // Adaptive hints decide the level themselves: the fixed one waits, dimmed.
    fixed.enabled = !p.adaptiveHint;
    // With adaptive hints on, the row is disabled at opacity 0.45 but still shows the stored fixed
    // level, ready for when they are turned off.
    fixed.opacity = p.adaptiveHint ? 0.45 : 1.0;
    hints.rows.push_back(std::move(fixed));
    hints.rows.push_back(
        toggleRow(allowManualMastery, tr("Sửa mức bằng Alt+1–5"), p.allowManualMastery));

    // Just the first row depends on the skill: the Vietnamese prompt for bilingual skills, the
    // picture for the others.
    SettingCard display{tr("Hiển thị"), {}};
    if (bilingual)
        display.rows.push_back(toggleRow(showPromptVi, tr("Đề bài tiếng Việt"), p.showPromptVi));
    else
        display.rows.push_back(toggleRow(showImage, tr("Ảnh minh hoạ (240×180)"), p.showImage));
    display.rows.push_back(toggleRow(showIPA, tr("Phiên âm"), p.showIPA));
    display.rows.push_back(toggleRow(showPOS, tr("Từ loại"), p.showPOS));
    display.rows.push_back(toggleRow(showKeyboard, tr("Bàn phím ảo"), p.showKeyboard));
    display.rows.push_back(
        toggleRow(showSpeedAccuracy, tr("Tốc độ và độ chính xác"), p.showSpeedAccuracy));
    display.rows.push_back(picker(fontSize, tr("Cỡ chữ gõ"), fontSizes(), p.fontSize));

    SettingCard sound{tr("Âm thanh"), {}};
    sound.rows.push_back(
        toggleRow(wordAudio, tr("Đọc từ sau khi gõ xong (chỉ tiếng Anh)"), p.wordAudio));
    sound.rows.push_back(toggleRow(autoPlay, tr("Đọc câu sau khi gõ xong"), p.autoPlay));
    // The number of voices isn't fixed here, so this row asks for a popup instead of the default
    // segmented control.
    sound.rows.push_back(picker(voice, tr("Giọng đọc"), voices(), p.voice, SettingControl::popup));
    sound.rows.push_back(picker(rate, tr("Tốc độ đọc"), speechRates(), p.rate));
    sound.rows.push_back(toggleRow(sounds, tr("Âm báo gõ sai"), p.sounds));

    // This sets the order of the cards; the local cards are moved from and must not be used
    // afterwards.
    m.cards = {std::move(flow), std::move(hints), std::move(display), std::move(sound)};
    return m;
}

} // namespace studysheets
