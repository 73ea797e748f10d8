/*
 * Lays out the sidebar, a thin rule and the current pane, and swaps the pane when the
 * coordinator's section changes. `follow` compares the section's identity with the one on show,
 * retires the old page and builds, shows and activates the new one, then `focusPane` hands it the
 * keyboard. `keyboardHolder` and `pageEntry` settle who has the keyboard and who should get it.
 * Pages are activated after they are shown and deactivated before they go, also when the view
 * itself is destroyed.
 */
#include "Program/Shell/MainView.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Views/Page.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Program/Shell/NavRow.h"
#include "Program/Shell/PageRegistry.h"
#include "Program/Shell/Sidebar.h"

namespace shell {

using app::Pane;
using hqxthemekit::ThemeContext;

std::string paneIdentity(const Pane &pane) {
    switch (pane.kind) {
    case Pane::Kind::skill:
        // The skill is part of the identity, so moving from one skill to another rebuilds the
        // pane, while choosing the same skill again keeps it.
        return "skill:" + std::string(pane.skill.rawValue());
    case Pane::Kind::home:
        return "home";
    case Pane::Kind::compete:
        return "compete";
    case Pane::Kind::stats:
        return "stats";
    case Pane::Kind::theme:
        return "theme";
    case Pane::Kind::account:
        return "account";
    case Pane::Kind::settings:
        return "settings";
    }
    return {};
}

QWidget *keyboardHolder(const QWidget *w) {
    QWidget *focus = QApplication::focusWidget();
    // The application's focus may lie in another window, such as a sheet; then the answer is the
    // widget this window remembers, which can be null.
    if (focus && focus->window() == w->window())
        return focus;
    return w->window()->focusWidget();
}

QWidget *pageEntry(QWidget *page) {
    QWidget *self = page;
    // Focus set on a page lands on the last widget of its proxy chain, so that widget's policy and
    // name are the ones to test.
    while (self->focusProxy())
        self = self->focusProxy();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(self);
    if ((self->focusPolicy() & Qt::ClickFocus) && iface &&
        !iface->text(QAccessible::Name).isEmpty())
        return page;
    // The focus chain runs through the page's controls in their Tab order.
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (w->isWindow())
            break;
        // `isVisibleTo` ignores whether the page itself is on screen yet, so a control can be
        // found before the window shows. Controls with a focus proxy are passed over, as they
        // would hand the focus on to another widget.
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(page) && !w->focusProxy())
            return w;
    }
    return page;
}

namespace {

// The sidebar's backdrop: the surface colour, more transparent on glassy themes.
class SidebarBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &t = ThemeContext::of(this)->theme();
        QColor fill = t.color.surfaceColor();
        // The factor multiplies the colour's own alpha: an opaque surface ends at 0.72 with blur
        // and 0.92 without.
        fill.setAlphaF(fill.alphaF() * (t.deco.usesBlur ? 0.72 : 0.92));
        QPainter(this).fillRect(rect(), fill);
    }
};

class Rule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), ThemeContext::of(this)->theme().color.borderColor());
    }
};

} // namespace

MainView::MainView(ShellContext &context, QWidget *parent)
    : QWidget(parent), context_(context), sidebarBox_(new SidebarBox(this)),
      sidebar_(new Sidebar(context, sidebarBox_)), rule_(new Rule(this)) {
    setObjectName(QStringLiteral("MainView"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *boxLayout = new QVBoxLayout(sidebarBox_);
    boxLayout->addWidget(sidebar_);
    row->addWidget(sidebarBox_);
    row->addWidget(rule_);
    paneLayout_ = new QVBoxLayout;
    paneLayout_->setContentsMargins(0, 0, 0, 0);
    row->addLayout(paneLayout_, 1);
    connect(sidebar_, &Sidebar::feedbackRequested, this, &MainView::feedbackRequested);
    connect(sidebar_, &Sidebar::feedbackRequested, context_.app.get(),
            [app = context_.app.get()] { app->setShowFeedback(true); });
    connect(context_.app.get(), &app::AppCoordinator::sectionChanged, this, &MainView::follow);
    // F6 and Shift+F6 take the keyboard from the sidebar to the pane and back.
    for (const QKeySequence &keys :
         {QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)}) {
        // With only two regions, both directions come to the same switch. The context limits the
        // keys to times when the focus is inside this view.
        auto *shortcut = new QShortcut(keys, this, this, &MainView::switchRegion);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    }
    new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *) { restyle(); });
    follow();
}

void MainView::switchRegion() {
    // No focus widget at all counts as being outside the sidebar, so the keyboard then goes to the
    // sidebar.
    if (sidebarBox_->isAncestorOf(QApplication::focusWidget())) {
        if (pane_)
            pageEntry(pane_)->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    sidebar_->keyboardEntry()->setFocus(Qt::OtherFocusReason);
}

MainView::~MainView() {
    // Runs while this object is still whole; the child widgets are deleted later, in the QWidget
    // destructor.
    if (auto *p = dynamic_cast<appviews::Page *>(pane_.data()))
        p->deactivate();
}

void MainView::follow() {
    const Pane &section = context_.app->section();
    std::string identity = paneIdentity(section);
    // `pane_` is tested too, so the first call builds a pane whatever the identity is.
    if (pane_ && identity == identity_)
        return;
    if (pane_) {
        if (auto *p = dynamic_cast<appviews::Page *>(pane_.data()))
            p->deactivate();
        paneLayout_->removeWidget(pane_);
        pane_->hide();
        // Deletion waits for the event loop, because the section may have been changed from within
        // one of this page's own handlers.
        pane_->deleteLater();
    }
    identity_ = std::move(identity);
    pane_ = makePane(context_, section);
    // A pane that keeps the keyboard itself says which page it is.
    if (pane_->accessibleName().isEmpty())
        if (const NavRow *row = sidebar_->row(section))
            pane_->setAccessibleName(row->accessibleName());
    pane_->setParent(this);
    paneLayout_->addWidget(pane_);
    // Changing a widget's parent hides it in Qt, so it must be shown explicitly after `setParent`.
    pane_->show();
    if (auto *p = dynamic_cast<appviews::Page *>(pane_.data()))
        p->activate();
    // Also before the window shows (a pane chosen at launch): it takes the keyboard once shown.
    focusPane();
}

void MainView::focusPane() {
    // The keys a page's buttons promise (Return on home and on a skill page) reach it at once;
    // another page's first control takes the keyboard, not an unnamed container.
    if (!pane_)
        return;
    QWidget *holder = keyboardHolder(this);
    // A control inside the pane that already holds the keyboard keeps it. The pane itself as
    // holder does not end the search, since its entry may be one of its controls.
    if (holder && holder != pane_ && pane_->isAncestorOf(holder))
        return;
    QWidget *entry = pageEntry(pane_);
    if (holder != entry)
        entry->setFocus(Qt::OtherFocusReason);
}

void MainView::restyle() {
    const ThemeContext *c = ThemeContext::of(this);
    const double k = c->uiScale();
    sidebarBox_->setFixedWidth(qRound(240 * k));
    const int pad = qRound(12 * k);
    sidebarBox_->layout()->setContentsMargins(pad, pad, pad, pad);
    // The rule follows the theme's border but not the UI scale, and is at least one pixel wide: a
    // border of 1 gives 1, a border of 4 gives 2.8, rounded to 3.
    rule_->setFixedWidth(std::max(1, qRound(std::max(0.7 * c->theme().border.width, 1.0))));
    sidebarBox_->update();
    rule_->update();
}

} // namespace shell
