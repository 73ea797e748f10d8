// The kit's appearance: fonts by role and scale, the default radii, and the context a widget tree
// carries.
#include "HQXFeedbackKit/FeedbackAppearance.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

using namespace hqxfeedbackkit;

namespace {

TEST(FeedbackAppearanceTest, FontsFollowScaleAndNames) {
    FeedbackAppearance a = FeedbackAppearance::defaultAppearance();
    a.scale = 1.2;
    // 13 × 1.2 = 15.6: the size itself stays fractional.
    EXPECT_DOUBLE_EQ(a.fontSize(13), 15.6);
    const QFont title = a.font(13, QFont::DemiBold, true);
    // A pixel size is a whole number, so 15.6 becomes 16 rather than being cut to 15.
    EXPECT_EQ(title.pixelSize(), 16);
    EXPECT_EQ(title.weight(), QFont::DemiBold);
    EXPECT_EQ(title.family(), QApplication::font().family());

    // An empty body name must fall back to the application's font instead of asking for a nameless
    // family.
    a.bodyFontName = QString();
    EXPECT_EQ(a.font(14, QFont::Normal).family(), QApplication::font().family());
    a.bodyFontName = QStringLiteral("DejaVu Serif");
    EXPECT_EQ(a.font(14, QFont::Normal).families().front(), "DejaVu Serif");
    // With true as the third argument the body name plays no part, so the family is still the
    // application's.
    EXPECT_EQ(a.font(14, QFont::Normal, true).family(), QApplication::font().family());
}

TEST(FeedbackAppearanceTest, DefaultsAndContexts) {
    const FeedbackAppearance &d = FeedbackAppearance::defaultAppearance();
    EXPECT_EQ(d.cardRadius, 14);
    EXPECT_EQ(d.controlRadius, 10);
    EXPECT_EQ(d.scale, 1.0);
    EXPECT_EQ(d.background, FeedbackAppearance::systemBackground());
    EXPECT_EQ(d.onAccent, QColor(Qt::white));

    QWidget root;
    auto *child = new QWidget(&root);
    auto *dialog = new QDialog(child);
    EXPECT_EQ(FeedbackAppearanceContext::of(child), FeedbackAppearanceContext::defaultContext());

    int changes = 0;
    double seen = 0;
    // The tracker reports once while it is constructed, before any context is attached, so its
    // owner needs no separate first update.
    new FeedbackAppearanceTracker(dialog, [&](const FeedbackAppearance &a) {
        ++changes;
        seen = a.scale;
    });
    EXPECT_EQ(changes, 1);
    FeedbackAppearanceContext context;
    // Attached after the tracker exists: the dialog, two levels below the root, must notice the
    // new context, which makes the second change.
    context.attach(&root);
    EXPECT_EQ(FeedbackAppearanceContext::of(dialog), &context) << "a sheet inherits its owner's";
    EXPECT_EQ(changes, 2);
    // A copy, so the shared default that d refers to stays as it was.
    FeedbackAppearance big = d;
    big.scale = 1.5;
    context.setAppearance(big);
    // Setting an equal value again must stay silent; the count ends at 3, not 4.
    context.setAppearance(big);
    EXPECT_EQ(changes, 3) << "one change signal per different value";
    EXPECT_EQ(seen, 1.5);
}

} // namespace
