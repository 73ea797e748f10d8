#pragma once
// The settings: a tab widget of the settings tabs on the theme's background, as the content of
// the settings window and of the main window's settings pane. It keeps no state: a new view
// starts at the first tab. A tab's page is built the first time the tab is shown.

#include <QWidget>

#include "Features/Settings/SettingsContext.h"

class QTabWidget;

namespace settings {

class SettingsView : public QWidget {
    Q_OBJECT

public:
    explicit SettingsView(SettingsContext context, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return tabs_; }
    // The page of tab `index`, built now when it was not yet.
    QWidget *page(int index);

    static constexpr int kMinimumWidth = 700;
    static constexpr int kMinimumHeight = 520;
    static constexpr int kIdealWidth = 740;
    static constexpr int kIdealHeight = 560;

    QSize sizeHint() const override { return {kIdealWidth, kIdealHeight}; }
    // The width the tabs take side by side at their full padding, and the least width at which
    // every title and icon still fits: the settings window grows to them at a large UI scale.
    int tabsWidth() const { return tabsWidth_; }
    int tabsLeastWidth() const { return tabsLeastWidth_; }
    // Whether the tabs show their symbols beside their titles: where even the least padding
    // leaves titles and symbols wider than the view (the pane beside the sidebar at a large
    // interface size), the titles stand alone, so that every tab shows.
    bool tabIcons() const { return icons_; }

signals:
    void tabsWidthChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyleTabs();
    // Narrows the tabs' side padding until every title fits the width, down to three points,
    // then leaves the symbols out.
    void fitTabs();

    SettingsContext context_;
    QTabWidget *tabs_;
    int tabPadding_ = 0; // pixels each side of a tab's content; 0 until styled
    int tabsWidth_ = 0;
    int tabsLeastWidth_ = 0;
    bool icons_ = true;
    // What the titles and symbols need, less the padding, as last measured with the symbols.
    int iconsNeeded_ = 0;
};

} // namespace settings
