#include "Features/Feedback/QuenwickHomeFeedbackBanner.h"

#include "App/AppServices/UILanguage.h"
#include "App/Coordinator/AppCoordinator.h"
#include "Features/Feedback/QuenwickFeedbackAppearance.h"
#include "Features/Feedback/QuenwickFeedbackBridge.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/SurveyPromptBanner.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeGeometry.h"

#include <QTimer>
#include <QVBoxLayout>

namespace features::feedback {

using hqxfeedbackkit::FeedbackStore;

namespace {

std::optional<QString> userIdOf(const app::AppCoordinator &app) {
    if (!app.account())
        return std::nullopt;
    return app.account()->user.id;
}

} // namespace

QuenwickHomeFeedbackBanner::QuenwickHomeFeedbackBanner(app::AppCoordinator &app, QWidget *parent)
    : QWidget(parent), app_(&app),
      banner_(new hqxfeedbackkit::SurveyPromptBanner(
          &FeedbackStore::shared(), hqxfeedbackkit::SurveyPlacement::homeBanner, false, this)) {
    setObjectName(QStringLiteral("HomeFeedbackBanner"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(banner_);
    // Inset like the page's cards, whose faces sit inside their shadows and decorations.
    new hqxthemekit::ThemeContextTracker(this, [layout](hqxthemekit::ThemeContext *c) {
        const double k = c->uiScale();
        const QMarginsF out = hqxthemekit::cardOutsets(
            c->theme(), k, hqxthemekit::cardStyle(c->theme(), k, std::nullopt, false));
        layout->setContentsMargins(out.toMargins());
    });
    applyQuenwickFeedbackAppearance(this);
    // The survey's sheet opens through the main window's sheet host.
    banner_->setSurveyPresenter([this](const hqxfeedbackkit::Survey &survey) {
        if (app_)
            app_->setSurveyRequest(survey.id.toStdString());
    });
    userId_ = userIdOf(app);
    // Connected after the banner's own connections, so the banner has already followed.
    FeedbackStore &store = FeedbackStore::shared();
    for (auto signal : {&FeedbackStore::surveysChanged, &FeedbackStore::completedSurveyIDsChanged,
                        &FeedbackStore::dismissedBannerIDsChanged})
        connect(&store, signal, this, &QuenwickHomeFeedbackBanner::followBanner);
    connect(&app, &app::AppCoordinator::accountChanged, this,
            &QuenwickHomeFeedbackBanner::followUser);
    followBanner();
    // Hidden while there is nothing to show, so the first fetch cannot wait for a show. It waits
    // for the learner's state, which follows the window's first paint: the feed's device id is
    // written to the settings, and the first paint waits for no write.
    if (app.loaded())
        QTimer::singleShot(0, this, &QuenwickHomeFeedbackBanner::fetch);
    else
        connect(&app, &app::AppCoordinator::loadedChanged, this, &QuenwickHomeFeedbackBanner::fetch,
                Qt::SingleShotConnection);
}

void QuenwickHomeFeedbackBanner::followBanner() {
    setVisible(banner_->viewModel().kind !=
               hqxfeedbackkit::SurveyPromptBannerViewModel::Kind::none);
}

void QuenwickHomeFeedbackBanner::followUser() {
    if (!app_)
        return;
    auto now = userIdOf(*app_);
    if (now == userId_)
        return;
    userId_ = std::move(now);
    fetch();
}

void QuenwickHomeFeedbackBanner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    fetch();
}

void QuenwickHomeFeedbackBanner::fetch() {
    if (!app_ || appservices::UILanguage::underTestHost())
        return;
    QuenwickFeedbackBridge::configure(*app_);
    FeedbackStore::shared().refreshSurveys(false);
}

} // namespace features::feedback
