#include "Features/Feedback/QuenwickFeedbackSheet.h"

#include "Coordinator/AppCoordinator.h"
#include "Features/Feedback/QuenwickFeedbackAppearance.h"
#include "Features/Feedback/QuenwickFeedbackBridge.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/FeedbackView.h"

#include <QDialog>
#include <QPointer>

namespace features::feedback {

QDialog *QuenwickFeedbackSheet::present(app::AppCoordinator &app, QWidget *owner) {
    QuenwickFeedbackBridge::configure(app);
    QDialog *sheet =
        hqxfeedbackkit::FeedbackView::presentSheet(owner, &hqxfeedbackkit::FeedbackStore::shared());
    applyQuenwickFeedbackAppearance(sheet);
    QPointer<app::AppCoordinator> weak(&app);
    QObject::connect(sheet, &QDialog::finished, sheet, [weak] {
        if (weak)
            weak->setShowFeedback(false);
    });
    sheet->open();
    return sheet;
}

} // namespace features::feedback
