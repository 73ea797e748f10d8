/*
 * Links two contexts on one widget: the tracker's callback converts the theme and UI scale into
 * the kit's appearance and sets it on the kit's context, which is attached to the same root.
 */
#include "Features/Feedback/QuenwickFeedbackAppearance.h"

#include "Features/Feedback/QuenwickFeedbackBridge.h"
#include "HQXFeedbackKit/FeedbackAppearance.h"
#include "HQXThemeKit/ThemeContext.h"

#include <QWidget>

namespace features::feedback {

hqxfeedbackkit::FeedbackAppearanceContext *applyQuenwickFeedbackAppearance(QWidget *root) {
    auto *context = new hqxfeedbackkit::FeedbackAppearanceContext(root);
    new hqxthemekit::ThemeContextTracker(root, [context](hqxthemekit::ThemeContext *theme) {
        context->setAppearance(
            QuenwickFeedbackBridge::appearance(theme->theme(), theme->uiScale()));
    });
    context->attach(root);
    return context;
}

} // namespace features::feedback
