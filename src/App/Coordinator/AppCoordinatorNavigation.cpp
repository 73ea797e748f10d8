// The coordinator choosing what the learner studies next and moving between screens: batches of
// new items, text routes, reviews asked for and started, the next step, difficulty and hint
// level, one-item reviews and the end of onboarding.

#include "App/Coordinator/AppCoordinator.h"

#include <QDateTime>

#include "App/Coordinator/ContentIds.h"
#include "App/Queries/Routes.h"
#include "App/StudyHost/StudyHost.h"

namespace app {

using apptypes::ReviewFocus;
using apptypes::Skill;

namespace {

// Cap for a review begun through startReview(); openSingleReview() uses 1 instead.
constexpr long long kReviewLimit = 20;

// A pane carries a skill whatever its kind; for the kinds built here vocab merely fills the field.
Pane paneOf(Pane::Kind kind) {
    return {kind, Skill::vocab};
}

Pane skillPane(Skill skill) {
    return {Pane::Kind::skill, skill};
}

} // namespace

// The same rule open() applies, offered as a question so callers can choose another unit instead
// of ending up with a locked one.
bool AppCoordinator::mayOpen(const std::string &unitID) const {
    return account_.has_value() || guestMayOpen(unitID);
}

// Signals only on a real change, after the new value is stored, so a handler reads the new value
// and writing it back does not start a loop. The three setters below keep the same rule.
void AppCoordinator::setReviewRequest(std::optional<ReviewRequest> request) {
    if (reviewRequest_ == request)
        return;
    reviewRequest_ = request;
    emit reviewRequestChanged();
}

void AppCoordinator::setStatsTab(StatsTab tab) {
    if (statsTab_ == tab)
        return;
    statsTab_ = tab;
    emit statsTabChanged();
}

void AppCoordinator::setEffectiveScale(double scale) {
    if (scale == effectiveScale_)
        return;
    effectiveScale_ = scale;
    emit effectiveScaleChanged();
}

void AppCoordinator::setGardenFilterMastery(std::optional<int> stage) {
    if (gardenFilterMastery_ == stage)
        return;
    gardenFilterMastery_ = stage;
    emit gardenFilterMasteryChanged();
}

void AppCoordinator::openLearnNew(Skill skill, const std::optional<std::string> &preferredUnit) {
    std::optional<std::string> unit;
    std::vector<std::string> unseen;
    // The preferred unit is taken only if the learner may open it and it still has unseen items.
    // Otherwise the next target is used.
    if (preferredUnit && (*preferredUnit == kReviewUnit || mayOpen(*preferredUnit))) {
        unseen = unseenRefs(*preferredUnit, skill);
        if (!unseen.empty())
            unit = preferredUnit;
    }
    if (!unit) {
        const auto target = nextLearnNewTarget(skill);
        // With nothing new to learn, the learner lands on the skill's own page.
        if (!target) {
            setSection(skillPane(skill));
            setScreen(Screen::main());
            return;
        }
        unit = target->unitID;
        unseen = unseenRefs(*unit, skill);
    }
    // Keeps the first items in order: with 12 unseen and a batch size of 5, the first 5 form the
    // batch.
    const std::size_t size = static_cast<std::size_t>(appqueries::newBatchSize(save_.prefs, skill));
    if (unseen.size() > size)
        unseen.resize(size);
    if (lastLearnNewSkill_ != skill) {
        lastLearnNewSkill_ = skill;
        emit lastLearnNewSkillChanged();
    }
    // Without unseen items the unit opens whole, and passing false clears any earlier batch.
    if (unseen.empty()) {
        open(*unit, skill, false);
        return;
    }
    // The batch must be set before open(), which already looks up the lesson with the batch filter
    // on. Passing true stops open() from clearing it.
    setActiveNewBatchUnit(unit);
    setActiveNewBatchSkill(skill);
    setActiveNewBatchRefs({unseen.begin(), unseen.end()});
    open(*unit, skill, true);
}

void AppCoordinator::startReview(Skill skill) {
    if (skill == Skill::speaking)
        skill = Skill::vocab;
    // -1 stands for adaptive hints; otherwise the learner's fixed level for this skill is used.
    const long long hintMode = save_.prefs.adaptiveHint ? -1 : hint(skill);
    // Set before open(), which replaces only the skill and relies on the focus, limit and hint
    // mode given here.
    setActiveReview({skill, ReviewFocus::due, kReviewLimit, hintMode});
    setReviewRequest(std::nullopt);
    open(std::string(kReviewUnit), skill);
}

void AppCoordinator::go(std::string_view text) {
    using Kind = appqueries::Route::Kind;
    const appqueries::Route route = appqueries::parseRoute(text);
    // Done before the route is acted on, so an unknown route also ends on the main screen, with
    // its section unchanged.
    setScreen(Screen::main());
    // A review or a lesson reads the learner's state: while it loads, the route waits for it.
    if (!loaded_ && (route.kind == Kind::review || route.kind == Kind::unit)) {
        // The text is copied because the view may no longer be valid when the signal comes. The
        // connection fires once and runs the whole route again.
        connect(
            this, &AppCoordinator::loadedChanged, this,
            [this, waiting = std::string(text)] { go(waiting); }, Qt::SingleShotConnection);
        return;
    }
    switch (route.kind) {
    case Kind::none:
        break;
    case Kind::home:
        setSection(paneOf(Pane::Kind::home));
        break;
    case Kind::stats:
        setStatsTab(StatsTab::overview);
        setSection(paneOf(Pane::Kind::stats));
        break;
    case Kind::garden:
        // The garden is a tab of the statistics pane, not a pane of its own.
        setStatsTab(StatsTab::garden);
        setSection(paneOf(Pane::Kind::stats));
        break;
    case Kind::compete:
        setSection(paneOf(Pane::Kind::compete));
        break;
    case Kind::theme:
        setSection(paneOf(Pane::Kind::theme));
        break;
    case Kind::account:
        setSection(paneOf(Pane::Kind::account));
        break;
    case Kind::settings:
        setSection(paneOf(Pane::Kind::settings));
        break;
    case Kind::review:
        // A skill in the route wins, then the first skill with due items. If nothing is due, the
        // learner is asked instead of being sent into an empty review.
        if (route.skill) {
            startReview(*route.skill);
        } else if (const auto due = dueBySkill(); !due.empty()) {
            startReview(due.front().skill);
        } else {
            askReview(std::nullopt, std::nullopt);
        }
        break;
    case Kind::welcome:
        setScreen(Screen::welcome());
        break;
    case Kind::skillPage:
        // Relies on parseRoute() giving a skill for this kind, as the unit case below does.
        setSection(skillPane(*route.skill));
        break;
    case Kind::unit:
        open(route.unit, *route.skill, false);
        break;
    }
}

// Only fills in the request and starts nothing; startReview() clears it again. Without a usable
// skill it takes the first due one, then the first with anything to review, then vocab.
void AppCoordinator::askReview(std::optional<Skill> skill, std::optional<ReviewFocus> focus) {
    Skill chosen = Skill::vocab;
    if (skill && *skill != Skill::speaking) {
        chosen = *skill;
    } else if (const auto due = dueBySkill(); !due.empty()) {
        chosen = due.front().skill;
    } else {
        for (const Skill s : appqueries::kReviewableSkills)
            if (reviewSummary(s).total > 0) {
                chosen = s;
                break;
            }
    }
    ReviewFocus chosenFocus = ReviewFocus::all;
    if (focus) {
        chosenFocus = *focus;
    } else {
        // The most pressing group that is not empty wins: with 0 due, 3 weak and 8 growing the
        // focus is weak. If all three are empty it stays on all.
        const appqueries::ReviewSummary summary = reviewSummary(chosen);
        if (summary.due > 0)
            chosenFocus = ReviewFocus::due;
        else if (summary.weak > 0)
            chosenFocus = ReviewFocus::weak;
        else if (summary.growing > 0)
            chosenFocus = ReviewFocus::growing;
    }
    setReviewRequest(ReviewRequest{chosen, chosenFocus});
}

void AppCoordinator::startNext() {
    setScreen(Screen::main());
    // Due reviews go before new vocabulary. With neither, the main screen set above remains.
    if (const auto due = dueBySkill(); !due.empty()) {
        startReview(due.front().skill);
        return;
    }
    if (const auto unit = next(Skill::vocab))
        open(unit->unit.id.toStdString(), Skill::vocab);
}

void AppCoordinator::setDifficultyMode(int mode, Skill skill) {
    update(
        [&](apptypes::SaveData &s) {
            // A negative mode turns adaptive hints on and leaves the stored levels alone. Any
            // other mode turns them off and is capped at 5, so 7 is stored as 5.
            if (mode < 0) {
                s.prefs.adaptiveHint = true;
            } else {
                s.prefs.adaptiveHint = false;
                s.prefs.hints[std::string(skill.rawValue())] = std::min(mode, 5);
            }
        },
        {.document = true});
}

void AppCoordinator::setHint(int level) {
    if (screen_.kind != Screen::Kind::typing)
        return;
    // The study is held weakly and may have ended already, in which case the request is dropped.
    const auto host = study_.lock();
    if (!host || host->closed())
        return;
    // Clamped before the cast: -2 becomes 0, whereas casting it directly to eight bits would give
    // 254.
    host->store().shortcut(
        {qwcore::ShortcutCmd::Type::hint, static_cast<std::uint8_t>(std::clamp(level, 0, 3))});
}

void AppCoordinator::openSingleReview(const std::string &itemRef) {
    const auto skill = skillOf(itemRef);
    if (!skill || *skill == Skill::speaking)
        return;
    // Must be set before open(), so that the review's first lesson() call finds this item and
    // returns it alone, whether or not it is due.
    setSingleReviewRef(itemRef);
    setActiveReview({*skill, ReviewFocus::all, 1, -1});
    ++reviewSessionID_;
    emit reviewSessionIDChanged();
    open(std::string(kReviewUnit), *skill, false);
}

void AppCoordinator::finishOnboarding(const std::string &level, bool startFirstLesson) {
    // Saved before the first unit is chosen, since the start level also steers which units come up
    // next.
    update(
        [&](apptypes::SaveData &s) {
            s.onboarded = true;
            s.progress.startLevel = level;
        },
        {.document = true});
    funnel_->track(kqprogress::FunnelEvent::onboarding_complete, {{"level", level}},
                   QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now())));
    if (!startFirstLesson) {
        setScreen(Screen::main());
        return;
    }
    std::optional<std::string> unit;
    // A unit with new items is preferred; the next vocab position is the fallback.
    if (const auto target = nextLearnNewTarget(Skill::vocab))
        unit = target->unitID;
    else if (const auto position = next(Skill::vocab))
        unit = position->unit.id.toStdString();
    // A guest who may not open the unit goes to the main screen, where open() would have recorded
    // a locked unit and left onboarding on screen.
    if (!unit || (*unit != kReviewUnit && !mayOpen(*unit))) {
        setScreen(Screen::main());
        return;
    }
    open(*unit, Skill::vocab, false);
}

} // namespace app
