/*
 * Hosts the kit's hub, laid edge to edge, over the store that the rest of the program shares. The
 * constructor configures the kit before building the hub on that store, and each show asks for the
 * configuration again.
 */
#include "Features/Feedback/QuenwickFeedbackHub.h"

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Feedback/QuenwickFeedbackAppearance.h"
#include "Features/Feedback/QuenwickFeedbackBridge.h"
#include "HQXFeedbackKit/FeedbackHubView.h"
#include "HQXFeedbackKit/FeedbackStore.h"

#include <QVBoxLayout>

namespace features::feedback {

QuenwickFeedbackHub::QuenwickFeedbackHub(app::AppCoordinator &app, bool embedded, QWidget *parent)
    : QWidget(parent), app_(&app) {
    setObjectName(QStringLiteral("QuenwickFeedbackHub"));
    // Configured before the hub's first refresh, which runs when the hub itself shows.
    QuenwickFeedbackBridge::configure(app);
    hub_ = new hqxfeedbackkit::FeedbackHubView(&hqxfeedbackkit::FeedbackStore::shared(), embedded,
                                               this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(hub_);
    applyQuenwickFeedbackAppearance(this);
}

void QuenwickFeedbackHub::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The guarded pointer turns null once the coordinator is destroyed, so a hub that outlives it
    // still shows, without configuring.
    if (app_)
        QuenwickFeedbackBridge::configure(*app_);
}

} // namespace features::feedback
