/*
 * Turns a survey id into a themed dialog by looking the id up among the surveys the shared store
 * holds at that moment; it fetches nothing itself.
 */
#include "Features/Feedback/QuenwickSurveySheet.h"

#include "Features/Feedback/QuenwickFeedbackAppearance.h"
#include "Features/Feedback/QuenwickFeedbackBridge.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/SurveyView.h"

#include <QDialog>

namespace features::feedback {

QDialog *QuenwickSurveySheet::make(app::AppCoordinator &app, const std::string &id,
                                   QWidget *owner) {
    QuenwickFeedbackBridge::configure(app);
    hqxfeedbackkit::FeedbackStore &store = hqxfeedbackkit::FeedbackStore::shared();
    const QString wanted = QString::fromStdString(id);
    // The first survey with an equal id wins. An empty list or an unmatched id falls through to
    // null, so the caller must check the result before opening it.
    for (const hqxfeedbackkit::Survey &survey : store.surveys()) {
        if (survey.id != wanted)
            continue;
        QDialog *sheet = hqxfeedbackkit::SurveyView::presentSheet(owner, survey, &store);
        applyQuenwickFeedbackAppearance(sheet);
        return sheet;
    }
    return nullptr;
}

} // namespace features::feedback
