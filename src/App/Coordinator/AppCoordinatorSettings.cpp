// The coordinator's study settings: hint levels, step tables, the word glosses of a segment, and
// the preference changes that controls and menus make, each one `update`.

#include "App/Coordinator/AppCoordinator.h"

#include "App/Queries/StudySettings.h"

namespace app {

using apptypes::Prefs;
using apptypes::SaveData;
using masteryv2::HintLevelConfig;
using masteryv2::LessonStepRow;

namespace {

// Preferences, the start level and the baseline are all small fields of the document.
const SaveTouch kPrefs{.document = true};

} // namespace

HintLevelConfig AppCoordinator::hintConfig(int level) const {
    return appqueries::hintConfig(save_.prefs, level);
}

// The new levels are worked out inside the update, from the preferences being changed, so the
// levels that `config` does not concern are taken from the current document.
void AppCoordinator::updateHintLevelConfig(const HintLevelConfig &config) {
    update([&](SaveData &s) { s.prefs.hintLevelsV2 = appqueries::withHintLevel(s.prefs, config); },
           kPrefs);
}

// Resets the hint levels alone; adaptiveHint, fixedHintV2 and the per-skill hints keep their
// values.
void AppCoordinator::resetHintLevels() {
    update([](SaveData &s) { s.prefs.hintLevelsV2 = HintLevelConfig::defaults(); }, kPrefs);
}

std::vector<LessonStepRow> AppCoordinator::stepTable(std::string_view skillKey) const {
    return appqueries::stepTable(save_.prefs, skillKey);
}

LessonStepRow AppCoordinator::stepRow(apptypes::Skill skill, int mastery) const {
    return appqueries::stepRow(save_.prefs, skill, mastery);
}

// Replaces the skill's whole table, or creates it if there was none. The change refers to both
// parameters, so it relies on update running it before it returns.
void AppCoordinator::saveStepTable(const std::vector<LessonStepRow> &rows,
                                   std::string_view skillKey) {
    update([&](SaveData &s) { s.prefs.lessonStepConfigs[std::string(skillKey)] = rows; }, kPrefs);
}

// Erases the skill's own table instead of storing default rows, so stepTable afterwards finds no
// entry for that key.
void AppCoordinator::resetStepTable(std::string_view skillKey) {
    const std::string key(skillKey);
    if (!save_.prefs.lessonStepConfigs.contains(key))
        return; // nothing to change, nothing written
    update([&](SaveData &s) { s.prefs.lessonStepConfigs.erase(key); }, kPrefs);
}

// Looks for glosses from the most specific source to the least: the vocabulary entry of the
// segment's reference, then its grammar entry, then the English text itself. An entry whose word
// list is empty does not end the search. A segment without a reference goes straight to its text.
std::vector<kqcontent::WordGloss> AppCoordinator::wordGlosses(const kqtyping::Seg &seg) const {
    if (seg.ref && sample_) {
        if (const auto v = sample_->vocabByRef.find(*seg.ref);
            v != sample_->vocabByRef.end() && !v->second.words.empty())
            return v->second.words;
        if (const auto g = sample_->grammarByRef.find(*seg.ref);
            g != sample_->grammarByRef.end() && !g->second.words.empty())
            return g->second.words;
    }
    // Without a sample the built-in grammar lexicon takes the place of the sample's lookup, so
    // this step works before any content is loaded.
    return kqcontent::SampleDatasetV2::glossWords(
        seg.en,
        sample_ ? sample_->wordGlossLookup : kqcontent::SampleDatasetV2::builtinGrammarLexicon());
}

void AppCoordinator::resetQuickTypingSettings() {
    update(
        [](SaveData &s) {
            // Copying from a default-constructed Prefs keeps the default values in one place. The
            // fields are listed one by one because the others, such as voice, sayShow and hints,
            // must survive; a new quick setting has to be added to this list to be reset.
            const Prefs fresh;
            Prefs &p = s.prefs;
            p.fontSize = fresh.fontSize;
            p.rate = fresh.rate;
            p.wordAudio = fresh.wordAudio;
            p.autoPlay = fresh.autoPlay;
            p.adaptiveHint = fresh.adaptiveHint;
            p.fixedHintV2 = fresh.fixedHintV2;
            p.showIPA = fresh.showIPA;
            p.showKeyboard = fresh.showKeyboard;
            p.showPOS = fresh.showPOS;
            p.showSpeedAccuracy = fresh.showSpeedAccuracy;
            p.showPromptVi = fresh.showPromptVi;
            p.bilingualEnabled = fresh.bilingualEnabled;
            p.bilingualOrder = fresh.bilingualOrder;
            p.vietnameseToneMode = fresh.vietnameseToneMode;
        },
        kPrefs);
}

// The level belongs to the progress, not the preferences, so `dirty` is set with it, as in
// resetBaseline. The setters here that touch only preferences leave that flag alone.
void AppCoordinator::setStartLevel(const std::string &level) {
    update(
        [&](SaveData &s) {
            s.progress.startLevel = level;
            s.dirty = true;
        },
        kPrefs);
}

// fontSize is also among the quick typing settings, so either reset brings it back to its default.
void AppCoordinator::resetDisplay() {
    update(
        [](SaveData &s) {
            const Prefs fresh;
            s.prefs.scale = fresh.scale;
            s.prefs.fontSize = fresh.fontSize;
            s.prefs.lineWidth = fresh.lineWidth;
            s.prefs.autoFullscreen = fresh.autoFullscreen;
        },
        kPrefs);
}

// Stores the marker for an unmeasured speed; nothing is measured here.
void AppCoordinator::resetBaseline() {
    update(
        [](SaveData &s) {
            s.progress.baselineCpm = apptypes::Progress::kUnmeasuredCpm;
            s.dirty = true;
        },
        kPrefs);
}

void AppCoordinator::setRemind(bool on) {
    update([on](SaveData &s) { s.prefs.remind = on; }, kPrefs);
}

// The flip reads the value inside the update, so it inverts what the document holds at that moment
// and not a copy taken earlier. toggleKeyboard does the same.
void AppCoordinator::toggleSayShow() {
    update([](SaveData &s) { s.prefs.sayShow = !s.prefs.sayShow; }, kPrefs);
}

void AppCoordinator::toggleKeyboard() {
    update([](SaveData &s) { s.prefs.showKeyboard = !s.prefs.showKeyboard; }, kPrefs);
}

void AppCoordinator::setMenuBar(bool shown) {
    update([shown](SaveData &s) { s.prefs.menuBar = shown; }, kPrefs);
}

} // namespace app
