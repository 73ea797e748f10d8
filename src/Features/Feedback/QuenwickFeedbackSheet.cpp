/*
 * Builds the feedback form's dialog in one static call that keeps no state: the kit is configured
 * before the form is created over the shared store, and the theme goes on last.
 */
#include "Features/Feedback/QuenwickFeedbackSheet.h"

#include "Features/Feedback/QuenwickFeedbackAppearance.h"
#include "Features/Feedback/QuenwickFeedbackBridge.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/FeedbackView.h"

#include <QDialog>

namespace features::feedback {

QDialog *QuenwickFeedbackSheet::make(app::AppCoordinator &app, QWidget *owner) {
    QuenwickFeedbackBridge::configure(app);
    QDialog *sheet =
        hqxfeedbackkit::FeedbackView::presentSheet(owner, &hqxfeedbackkit::FeedbackStore::shared());
    applyQuenwickFeedbackAppearance(sheet);
    return sheet;
}

} // namespace features::feedback
