#include "Features/Home/HomePage.h"

#include <QTimer>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Feedback/QuenwickHomeFeedbackBanner.h"
#include "Features/Settings/UpdateControl.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Features/Home/HomeInputsFrom.h"
#include "KQProgress/AppUpdater.h"

namespace home {

HomePage::HomePage(std::shared_ptr<app::AppCoordinator> app, hqxthemekit::ThemeEngine *engine,
                   QWidget *parent)
    : QWidget(parent), app_(std::move(app)), view_(new HomeView(engine, this)) {
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(view_);
    // Return reaches the view's shortcut when the page has the focus.
    setFocusProxy(view_);
    view_->setBanner(new features::feedback::QuenwickHomeFeedbackBanner(*app_, view_));

    app::AppCoordinator *c = app_.get();
    for (auto signal :
         {&app::AppCoordinator::saveChanged, &app::AppCoordinator::doneSetChanged,
          &app::AppCoordinator::itemsChanged, &app::AppCoordinator::activeNewBatchChanged,
          &app::AppCoordinator::lastLearnNewSkillChanged})
        connect(c, signal, this, &HomePage::scheduleRefresh);

    connect(view_, &HomeView::learnNewRequested, this,
            [this](Skill skill) { app_->openLearnNew(skill, std::nullopt); });
    connect(view_, &HomeView::dueReviewRequested, this,
            [this](const apptypes::ReviewConfig &review) {
                app_->setActiveReview(review);
                app_->open("review", review.skill, false);
            });
    connect(view_, &HomeView::flexibleReviewRequested, this,
            [this] { app_->askReview(std::nullopt, std::nullopt); });
    connect(view_, &HomeView::gardenStageRequested, this, [this](int stage) {
        app_->setGardenFilterMastery(stage);
        app_->setStatsTab(app::StatsTab::garden);
        app_->setSection(app::Pane{app::Pane::Kind::stats, Skill::vocab});
    });
    connect(view_, &HomeView::skillRequested, this, [this](Skill skill) {
        app_->setSection(app::Pane{app::Pane::Kind::skill, skill});
    });
    refresh();
}

void HomePage::scheduleRefresh() {
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (pending_)
            refresh();
    });
}

void HomePage::refresh() {
    pending_ = false;
    view_->setModel(buildHomeViewModel(homeInputs(*app_)));
}

void HomePage::setUpdater(kqprogress::AppUpdater *updater) {
    if (!updater || updateCard_)
        return;
    auto *card = new hqxthemekit::ThemedCard(std::nullopt, false);
    card->setObjectName(QStringLiteral("updateCard"));
    auto *box = new QVBoxLayout(card);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(new settings::UpdateControl(updater, true, card));
    updateCard_ = card;
    const auto follow = [card, updater] {
        using Kind = kqprogress::AppUpdater::State::Kind;
        const Kind kind = updater->state().kind;
        card->setVisible(kind == Kind::available || kind == Kind::downloading ||
                         kind == Kind::verifying || kind == Kind::installing ||
                         kind == Kind::failed);
    };
    connect(updater, &kqprogress::AppUpdater::stateChanged, card, follow);
    view_->setUpdateCard(card);
    follow();
}

} // namespace home
