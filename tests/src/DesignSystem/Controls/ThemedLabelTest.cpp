// A wrapped themed label remembers its heights for widths, and answers anew once anything they
// depend on changes.
#include "DesignSystem/ThemedText.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "HQXThemeKit/ThemeContext.h"

namespace {

using designsystem::ThemedLabel;

// The height a plain label with the same text, font and margins has at a width.
int plainHeight(const ThemedLabel &themed, int width) {
    // A new label has no remembered heights, so its answer is computed from the present state.
    // Each property that affects wrapping has to be copied here, or the comparison fails for a
    // reason that has nothing to do with remembering.
    QLabel plain(themed.text());
    plain.setWordWrap(themed.wordWrap());
    plain.setFont(themed.font());
    plain.setContentsMargins(themed.contentsMargins());
    plain.setMargin(themed.margin());
    plain.setIndent(themed.indent());
    plain.setAlignment(themed.alignment());
    return plain.heightForWidth(width);
}

TEST(ThemedLabelHeights, FollowWhatTheyDependOn) {
    int argc = 0;
    // Widgets need an application, but a process may hold just one, so an existing one is reused.
    // Declared before the window, it is destroyed after it; argc comes first because QApplication
    // keeps a reference to it.
    std::optional<QApplication> app;
    if (!qApp)
        app.emplace(argc, nullptr);
    QWidget window;
    auto *context = new hqxthemekit::ThemeContext(&window);
    context->attach(&window);
    auto *label = new ThemedLabel(QStringLiteral("A line of text that wraps onto several lines"),
                                  designsystem::body(13), &window);
    label->setWordWrap(true);
    // The changes add up: each row acts on the label as the rows before it left it, so their order
    // matters.
    const struct {
        const char *change;
        std::function<void()> apply;
    } changes[] = {
        {"nothing", [] {}},
        {"a longer text",
         [&] { label->setText(label->text() + QStringLiteral(" and then some more of it")); }},
        {"the interface size", [&] { context->setUiScale(1.5); }},
        {"the style", [&] { label->setStyle(designsystem::body(22, QFont::Bold)); }},
        {"the margins", [&] { label->setContentsMargins(30, 0, 30, 0); }},
        {"the indent", [&] { label->setIndent(40); }},
        {"no wrapping", [&] { label->setWordWrap(false); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        for (const int width : {120, 200, 120})
            label->heightForWidth(width); // remembered
        c.apply();
        // 120 and 200 were asked before the change and would show a stale answer; 90 was not asked
        // in this round.
        for (const int width : {120, 200, 90, 120})
            EXPECT_EQ(label->heightForWidth(width), plainHeight(*label, width)) << width;
    }
}

} // namespace
