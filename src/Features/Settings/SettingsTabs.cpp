/*
 * Holds the table that SettingsView builds its tabs from, and the factories behind it. The view
 * reads the titles and icons at once but calls a factory only when its tab is first shown, handing
 * it the shared context. Pages that need just the context go through make; the others have a
 * function of their own.
 */
#include "Features/Settings/SettingsTabs.h"

#include <QScrollArea>

#include "DesignSystem/QuenwickThemeStudio.h"
#include "DesignSystem/ScaledLengths.h"
#include "Features/Account/AccountPanel.h"
#include "Features/Feedback/QuenwickFeedbackHub.h"
#include "Features/Settings/DataTab.h"
#include "Features/Settings/DisplayTab.h"
#include "Features/Settings/GeneralTab.h"
#include "Features/Settings/RemindTab.h"
#include "Features/Settings/SettingsPlaceholder.h"
#include "Features/Settings/SoundTab.h"
#include "Features/Settings/TypingTab.h"

namespace settings {

namespace {

// Each instance has the signature SettingsTab::make expects, so a page class fits the table
// without a wrapper.
template <typename Tab> QWidget *make(const SettingsContext &context) {
    return new Tab(context);
}

// The account panel in a vertical scroll view, inset by 20 points.
QWidget *accountTab(const SettingsContext &context) {
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *panel = new account::AccountPanel(context.app);
    designsystem::keepPadding(panel, 20, 20, 20, 20);
    scroll->setWidget(panel);
    scroll->viewport()->setAutoFillBackground(false);
    // This must follow setWidget(), which turns the panel's background filling on; set earlier, it
    // would be undone and hide the themed background.
    panel->setAutoFillBackground(false);
    return scroll;
}

// The theme studio in its embedded form (two columns).
QWidget *themeTab(const SettingsContext &context) {
    // The studio takes the theme by reference, so a null theme gets the placeholder page.
    if (!context.theme)
        return placeholderPage("Chủ đề")(context);
    return new designsystem::QuenwickThemeStudio(*context.theme, context.colorScheme, true);
}

// context.app must not be null, as it is dereferenced here.
QWidget *feedbackTab(const SettingsContext &context) {
    return new features::feedback::QuenwickFeedbackHub(*context.app, true);
}

} // namespace

const std::vector<SettingsTab> &settingsTabs() {
    // Built on the first call and kept until exit, so the reference stays valid. A position here
    // is also the tab's index in SettingsView.
    static const std::vector<SettingsTab> tabs = {
        {"Chung", "gearshape", make<GeneralTab>},
        {"Hiển thị", "display", make<DisplayTab>},
        {"Âm thanh", "speaker.wave.2", make<SoundTab>},
        {"Gõ", "keyboard", make<TypingTab>},
        {"Nhắc học", "bell", make<RemindTab>},
        {"Tài khoản", "person.crop.circle", accountTab},
        {"Dữ liệu", "externaldrive", make<DataTab>},
        // The theme studio and the feedback hub, embedded.
        {"Chủ đề", "paintpalette", themeTab},
        {"Góp ý", "bubble.left.and.text.bubble.right", feedbackTab},
    };
    return tabs;
}

} // namespace settings
