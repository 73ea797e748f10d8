/*
 * Turns a unit's progress, the preferences and the sheet's choices into the model the start sheet
 * shows, without touching a widget or storing anything. The skill decides which controls appear,
 * and the counts of seen and new items decide the figures and which action the default button
 * gets.
 */
#include "Features/Study/Sheets/StartSheetModel.h"

#include <algorithm>

#include "App/Queries/UnitChoice.h"
#include "App/Speaker/Speaker.h"
#include "Features/SkillPage/SkillTexts.h"
#include "Learner/AppTypes/Measure.h"
#include "Localization/Localization.h"

namespace studysheets {

using apptypes::Skill;
using l10n::tr;

// Copies the stored settings; later picks change the copy and not the preferences.
StartChoice StartChoice::from(const apptypes::Prefs &prefs, Skill skill) {
    return {prefs.adaptiveHint ? -1 : prefs.hint(skill), prefs.voice, prefs.sayShow};
}

StartSheetViewModel buildStartSheet(const StartSheetInputs &in) {
    const Skill skill = in.skill;
    const bool speaking = skill == Skill::speaking;
    StartSheetViewModel m;
    m.title = in.unitTitle;
    m.titleIcon = skillpage::skillIcon(skill);
    m.blurb = skill.blurb();

    // Clamped so that a seen count above the total, say 12 of 10, gives 0 left instead of -2.
    const int remaining = std::max(in.total - in.seen, 0);
    const int batch = appqueries::newBatchSize(in.prefs, skill);
    m.newCount = std::min(remaining, batch);
    m.figures.push_back({"list.bullet", tr("%lld/%lld đã học", {in.seen, in.total})});
    if (remaining >= 1)
        m.figures.push_back({"sparkles", tr("còn %lld chưa học", {remaining})});
    // No record without a measured speed.
    if (in.bestWpm && apptypes::speedMeasured(*in.bestWpm) && !speaking)
        m.figures.push_back({"trophy", tr("Kỷ lục %lld WPM", {*in.bestWpm})});

    m.showStudyControls = !speaking;
    for (const auto &[value, label] : skillpage::difficultyOptions())
        m.difficulties.push_back({value, label});
    m.difficulty = selectionIn(m.difficulties, in.choice.hint);
    m.explanation = in.choice.hint < 0
                        ? tr("Từ mới bắt đầu dễ; gõ nhanh và trôi sẽ tự nâng độ khó ở các lần sau.")
                        : skillpage::roundsText(skill, in.choice.hint);
    m.retryMissedInRound = in.prefs.retryMissedInRound;
    m.typeMeaning = in.prefs.typeMeaning;

    m.showMode = !speaking && skill != Skill::listening;
    m.modes = {{false, tr("Nhìn rồi gõ")}, {true, tr("Nghe rồi gõ")}};
    m.mode = in.choice.sayShow;
    for (const auto &[id, label] : speaker::Speaker::voices())
        m.voices.push_back({id, label});
    m.voice = selectionIn(m.voices, in.choice.voice);
    m.shortcutHint =
        tr("Giữa bài: Ctrl+0–Ctrl+3 đổi độ khó, Ctrl+L đổi chế độ, Ctrl+/ xem mọi phím tắt.");

    // The batch is offered when it differs from the whole unit. With 20 items and 5 seen, 15 are
    // left, fewer than 20, so it is. With none seen and a batch size of 8, 8 is below 20, so it is
    // again. With 5 items, none seen and the same size, the batch would be the whole unit, so one
    // start button is enough.
    m.offersBatch = !speaking && remaining > 0 && (remaining < in.total || m.newCount < remaining);
    if (m.offersBatch) {
        m.defaultAction = StartSheetViewModel::Action::learnNew;
        m.defaultTitle = tr("Học tiếp %lld mới (Enter)", {m.newCount});
    } else {
        m.defaultAction = StartSheetViewModel::Action::wholeUnit;
        m.defaultTitle = tr("Bắt đầu (Enter)");
    }
    return m;
}

} // namespace studysheets
