#pragma once
// The study screen's rules as plain values: the pad's style from the preferences, how a lesson
// is left, the failure texts, the bands above the pad and what the side panel, the typed row and
// the detail card show. Texts are already localised. No widgets here.

#include <optional>
#include <string>
#include <vector>

#include "KQContent/SampleDataRecords.h"
#include "KQTyping/Lesson.h"
#include "Learner/AppTypes/Prefs.h"
#include "Learner/AppTypes/Skill.h"
#include "QWCore/Records.h"
#include "Study/Views/Pad/StudyPadModel.h"

namespace studyscreen {

// ---- Host

// The pad's font size and line width in points: the preferences clamped to their steps.
studyviews::StudyPadStyle padStyle(const apptypes::Prefs &prefs);

enum class ExitChoice {
    toMain,  // no session: back to the main screen
    leave,   // nothing typed yet or the round is over: leave at once
    confirm, // ask first
};
ExitChoice exitChoice(bool hasSession, bool finished, int keysTyped);

struct FailureContent {
    std::string title;
    std::string message;
    bool retry = false; // offer "Thử lại"
    bool operator==(const FailureContent &) const = default;
};
// The unit that could not be opened; a download error is shown as it came.
FailureContent failureContent(const std::string &unitID,
                              const std::optional<std::string> &lastLoadError);

// "vocab:U03-v-u1:0": a new screen, and so a new session, for every lesson and every review.
std::string lessonIdentity(apptypes::Skill skill, const std::string &unitID,
                           long long reviewSessionID);

// ---- Top bar and progress bar

// "Từ vựng · <unit title>", or for the review "Từ vựng · Ôn tập (<focus>)".
std::string topBarTitle(const std::string &unitID, apptypes::Skill skill,
                        const std::string &unitTitle, const std::string &reviewFocusTitle);
// "Gợi ý 2 · <level name>" while the item is below the last stage.
std::optional<std::string> hintBadge(int stage, int hint);

struct ProgressValues {
    long long position = 0; // shown as position/total
    long long total = 1;
    long long filled = 0; // of total
    bool operator==(const ProgressValues &) const = default;
};
ProgressValues progressValues(const qwcore::PhaseState &phase);
std::string progressText(const ProgressValues &p);
// "42 WPM · 97%"; "— WPM · 100%" until the engine has typing time enough to measure a speed.
std::string speedText(const qwcore::MetricsSnapshot &metrics);
// The ring of an unseen item shows the first level.
int ringLevel(int stage);

// ---- Side panel

enum class SideVisual { none, picture, emptyFrame, ruleCard };
SideVisual sideVisual(apptypes::Skill skill, const qwcore::DisplayState &display,
                      const apptypes::Prefs &prefs, bool hasPicture, int stage,
                      bool hasGrammarExercise);

// "EN" for "en", "normal" or no list; a second English button at the slow rate for "slow"; "VI"
// for "vi" with a Vietnamese text.
struct ListenButtons {
    bool en = false;
    bool slow = false;
    bool vi = false;
    bool operator==(const ListenButtons &) const = default;
};
ListenButtons listenButtons(const qwcore::DisplayState &display, const std::string &vi);

// ---- Typed row

// Whether the typed row is in gloss mode: English typing of a vocabulary or grammar item.
bool glossMode(apptypes::Skill skill, const qwcore::PhaseState &phase);
// The number of words of the cells being typed.
int wordCount(const std::vector<qwcore::CharCell> &cells);
// Whether the gloss view replaces the plain typed line.
bool useGlossView(apptypes::Skill skill, const qwcore::PhaseState &phase,
                  const std::vector<qwcore::CharCell> &cells,
                  const std::vector<kqcontent::WordGloss> &glosses);

// ---- Detail card

struct ContextCard {
    std::string heading;
    std::string text; // as written
    bool operator==(const ContextCard &) const = default;
};
std::optional<std::string> contextHeading(apptypes::Skill skill);
std::optional<ContextCard> contextCard(apptypes::Skill skill, const kqtyping::Seg *seg);
std::optional<std::string> speakerLine(apptypes::Skill skill, const kqtyping::Seg *seg);

struct ExampleLines {
    std::string en;
    std::optional<std::string> vi;
    bool operator==(const ExampleLines &) const = default;
};
std::optional<ExampleLines> exampleLines(apptypes::Skill skill, const qwcore::DisplayState &display,
                                         const kqcontent::VocabRichMeta *meta);

} // namespace studyscreen
