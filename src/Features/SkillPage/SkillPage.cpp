/*
 * Runs the loop between the view and the coordinator. A change signal schedules refresh(), which
 * reads new inputs, builds a model from them and hands it to the view; the view's signals come
 * back as coordinator calls. The handlers leave the view alone, except the one for the track
 * filter, which calls refresh() itself.
 */
#include "Features/SkillPage/SkillPage.h"

#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/SkillPage/SkillInputsFrom.h"

namespace skillpage {

SkillPage::SkillPage(std::shared_ptr<app::AppCoordinator> app, apptypes::Skill skill,
                     hqxthemekit::ThemeEngine *engine, QWidget *parent)
    : QWidget(parent), app_(std::move(app)), skill_(skill), view_(new SkillView(engine, this)) {
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(view_);
    // Return reaches the view's shortcut when the page has the focus.
    setFocusProxy(view_);

    // The parameter has been moved from by now, so the pointer must come from the member.
    app::AppCoordinator *c = app_.get();
    for (auto signal :
         {&app::AppCoordinator::saveChanged, &app::AppCoordinator::doneSetChanged,
          &app::AppCoordinator::itemsChanged, &app::AppCoordinator::activeNewBatchChanged})
        connect(c, signal, this, [this] { refreshLater_.schedule(); });

    connect(view_, &SkillView::rowPressed, this, &SkillPage::pressRow);
    connect(view_, &SkillView::dueReviewRequested, this, &SkillPage::startDueReview);
    connect(view_, &SkillView::learnNewRequested, this,
            [this] { app_->openLearnNew(skill_, std::nullopt); });
    connect(view_, &SkillView::continueRequested, this,
            [this](const std::string &unitID) { app_->open(unitID, skill_, false); });
    connect(view_, &SkillView::flexibleReviewRequested, this,
            [this] { app_->askReview(skill_, std::nullopt); });
    connect(view_, &SkillView::hintLevelsRequested, this,
            [this] { app_->setShowHintLevels(true); });
    // The skill goes in before the editor is shown, so that the editor finds it already set.
    connect(view_, &SkillView::stepEditorRequested, this, [this] {
        app_->setLessonConfigSkill(std::string(skill_.rawValue()));
        app_->setShowLessonConfig(true);
    });
    // The track lives in this page and no coordinator signal reports it, hence the direct refresh.
    connect(view_, &SkillView::trackChosen, this, [this](CurriculumTrack track) {
        track_ = track;
        refresh();
    });
    connect(view_, &SkillView::difficultyChosen, this,
            [this](int value) { app_->setDifficultyMode(value, skill_); });
    refresh();
}

void SkillPage::refresh() {
    // This build already covers a scheduled one, which would only repeat the work.
    refreshLater_.cancel();
    view_->setModel(buildSkillViewModel(skillInputs(*app_, skill_, track_)));
}

void SkillPage::pressRow(const std::string &unitID) {
    if (rowAction(unitID, app_->hasAccount()) == RowAction::locked) {
        app_->setLockedUnit(unitID);
        return;
    }
    app_->setStartRequest(app::StartRequest{unitID, skill_});
}

void SkillPage::startDueReview(int limit) {
    // Speaking borrows the hint level of vocabulary. The explicit Skill gives both branches of the
    // choice one type.
    const auto review = dueReview(skill_, limit, app_->save().prefs.adaptiveHint,
                                  app_->hint(skill_ == apptypes::Skill::speaking
                                                 ? apptypes::Skill(apptypes::Skill::vocab)
                                                 : skill_));
    // The review is stored before the lesson opens, so it is in place for whatever opening reads.
    // The skill comes from the review itself, not from the page.
    app_->setActiveReview(review);
    app_->open("review", review.skill, false);
}

} // namespace skillpage
