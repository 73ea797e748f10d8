#pragma once
// Dresses the feedback kit's views below a widget in the application's theme: the kit's
// appearance there follows the theme context and UI scale of that widget, and changes with them.

class QWidget;

namespace hqxfeedbackkit {
class FeedbackAppearanceContext;
}

namespace features::feedback {

// Attaches a kit appearance context to `root`, owned by it, and returns it.
hqxfeedbackkit::FeedbackAppearanceContext *applyQuenwickFeedbackAppearance(QWidget *root);

} // namespace features::feedback
