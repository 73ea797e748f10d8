#include "Features/Settings/SettingsView.h"

#include <QGridLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/SystemIcons.h"
#include "Features/Settings/SettingsTabs.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeStyle.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/Localization.h"

namespace settings {

namespace {
// Points each side of a tab's content at the least: a tab's icon keeps clear of the title before.
constexpr double kLeastTabPadding = 3;
constexpr double kRoomyTabPadding = 6;
} // namespace

SettingsView::SettingsView(SettingsContext context, QWidget *parent)
    : QWidget(parent), context_(std::move(context)), tabs_(new QTabWidget) {
    // No least size of its own: the settings window keeps its minimum, and the pane beside the
    // sidebar takes the width the main window leaves it, its pages scrolling what does not fit.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // The background first, so that the tabs lie above it.
    grid->addWidget(new hqxthemekit::ThemedBackgroundLayer(context_.theme, true), 0, 0);
    grid->addWidget(tabs_, 0, 0);
    tabs_->setDocumentMode(true);
    tabs_->setUsesScrollButtons(true);
    tabs_->setElideMode(Qt::ElideNone);
    tabs_->setAutoFillBackground(false);
    tabs_->setAccessibleName(QString::fromStdString(l10n::tr("Cài đặt")));
    designsystem::setAccessibleLabel(tabs_->tabBar(),
                                     QString::fromStdString(l10n::tr("Mục cài đặt")));
    for (const SettingsTab &tab : settingsTabs()) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        holder->setAutoFillBackground(false);
        tabs_->addTab(holder, QString::fromStdString(l10n::tr(tab.title)));
    }
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { page(index); });
    // A new size measures the tabs with their symbols again.
    new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *) {
        icons_ = true;
        restyleTabs();
    });
    page(0);
}

QWidget *SettingsView::page(int index) {
    QWidget *holder = tabs_->widget(index);
    if (!holder)
        return nullptr;
    auto *column = static_cast<QVBoxLayout *>(holder->layout());
    if (column->count() == 0)
        column->addWidget(settingsTabs()[std::size_t(index)].make(context_));
    return column->itemAt(0)->widget();
}

void SettingsView::restyleTabs() {
    const auto *c = hqxthemekit::ThemeContext::of(this);
    if (!c)
        c = hqxthemekit::ThemeContext::defaultContext();
    const QColor color = c->theme().color.textColor();
    const int side = qRound(16 * c->uiScale());
    const auto &tabs = settingsTabs();
    for (int i = 0; i < tabs_->count(); ++i)
        tabs_->setTabIcon(i, icons_ ? QIcon(designsystem::SystemIcons::pixmap(
                                          QString::fromLatin1(tabs[std::size_t(i)].icon), side,
                                          color, devicePixelRatioF()))
                                    : QIcon());
    tabs_->setIconSize(icons_ ? QSize(side, side) : QSize());
    tabs_->setFont(c->sz(12, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body));
    // The tabs take the theme's colours from the application's style (a style sheet here would
    // put back the colours its descendants had when it was set); the pages stay transparent
    // over the themed background.
    const double k = c->uiScale();
    if (tabPadding_ == 0)
        tabPadding_ = qRound(kRoomyTabPadding * k);
    hqxthemekit::ThemeStyle::setTabLook(tabs_, {tabPadding_, qRound(5 * k), qRound(6 * k), 7 * k});
    fitTabs();
}

void SettingsView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitTabs();
}

void SettingsView::fitTabs() {
    const auto *c = hqxthemekit::ThemeContext::of(this);
    if (!c)
        c = hqxthemekit::ThemeContext::defaultContext();
    const int count = tabs_->count();
    if (count == 0 || tabPadding_ == 0)
        return;
    // The bar's width less its padding is what the titles and icons need.
    const int sides = 2 * count;
    const int needed = tabs_->tabBar()->sizeHint().width() - sides * tabPadding_;
    if (icons_)
        iconsNeeded_ = needed;
    // Before the view is placed in its window the tabs are not yet styled: the window follows
    // the last figures (SettingsWindow), which are those with the symbols.
    const int leastPadding = qRound(kLeastTabPadding * c->uiScale());
    const int roomy = qRound(kRoomyTabPadding * c->uiScale());
    const int least = iconsNeeded_ + sides * leastPadding;
    const int full = iconsNeeded_ + sides * roomy;
    if (least != tabsLeastWidth_ || full != tabsWidth_) {
        tabsLeastWidth_ = least;
        tabsWidth_ = full;
        emit tabsWidthChanged();
    }
    const bool icons = width() <= 0 || width() >= least;
    if (icons != icons_) {
        icons_ = icons;
        restyleTabs();
        return;
    }
    const int padding = std::clamp((width() - needed) / sides, leastPadding, roomy);
    if (padding == tabPadding_)
        return;
    tabPadding_ = padding;
    restyleTabs();
}

} // namespace settings
