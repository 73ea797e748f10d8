/*
 * Builds the main window's side column: a scrolling list of rows that open panes, with an account
 * chip below it. Clicks and shortcuts only set the coordinator's section and statistics tab; its
 * signals come back to `followSection` and `followAccount`, which mark the selected row and fill
 * the chip. `fitRows` chooses between regular and compact rows from the height left above the
 * chip, and runs again when the sidebar, the list or the chip changes size. `placeFades` and
 * `keepCurrentInView` follow the scroll bar, sharing `fadeHeight` so that the selected row stops
 * clear of the fades.
 */
#include "Program/Shell/Sidebar.h"
#include "Localization/QtText.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/SystemIcons.h"
#include "Features/SkillPage/SkillTexts.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"
#include "Program/Shell/BrandLogoMark.h"
#include "Program/Shell/NavRow.h"

namespace shell {

using app::Pane;
using apptypes::Skill;
using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeFontRole;

namespace {

// The account chip: a rounded, outlined button-like box. Tab reaches it; Space and Return press
// it.
class Chip : public QAbstractButton {
public:
    // Focus comes by Tab alone, so a mouse click does not leave the focus ring on the chip.
    explicit Chip(QWidget *parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    bool selected = false;

protected:
    void keyPressEvent(QKeyEvent *e) override {
        // Enter on the keypad carries the keypad modifier, so that one is let through; with any
        // other modifier the key is no press. Space is left to the base class.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            !(e->modifiers() & ~Qt::KeypadModifier)) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(e);
    }
    void paintEvent(QPaintEvent *) override {
        const ThemeContext *c = ThemeContext::of(this);
        const auto &t = c->theme();
        const double k = c->uiScale();
        // The theme's radius is capped before scaling: 20 at a scale of 1.5 gives 14 × 1.5 = 21.
        const double r = std::min(14.0, t.radius.button) * k;
        // The outline does not grow with the scale and is never thinner than 0.8: a border width
        // of 2 gives 1.6, one of 0.5 gives 0.8.
        const double line = std::max(0.8 * t.border.width, 0.8);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(selected ? t.color.accentColor() : t.color.surfaceAltColor());
        QPen pen(selected ? t.color.accentColor() : t.color.borderColor(), line);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        // A pen is centred on its path, so the box moves in by half the line; otherwise the outer
        // half would be cut off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), r, r);
        if (hasFocus()) {
            // The keyboard's place: a ring inside the outline.
            const double ring = std::max(1.5, 1.5 * k);
            // With a line of 0.8 and a ring of 1.5 the ring's centre lies 2.3 from the edge, which
            // leaves a gap of 0.75 between outline and ring. The radius shrinks by the same inset
            // and stops at 0.
            const double inset = line + ring;
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(selected ? t.color.onAccentColor() : t.color.accentColor(), ring));
            p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                              std::max(0.0, r - inset), std::max(0.0, r - inset));
        }
    }
};

// A fade over one edge of the rows' area, into the sidebar's own colour: more rows lie beyond
// that edge. It takes no clicks.
class EdgeFade : public QWidget {
public:
    // Starts hidden; `placeFades` decides when there is something beyond the edge.
    EdgeFade(Qt::Edge edge, QWidget *parent) : QWidget(parent), edge_(edge) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &t = ThemeContext::of(this)->theme();
        QColor solid = t.color.surfaceColor();
        // Scales the surface colour's own alpha, so an opaque surface ends at 0.72 in a theme with
        // blur and at 0.92 in others.
        solid.setAlphaF(solid.alphaF() * (t.deco.usesBlur ? 0.72 : 0.92));
        // The clear end is the same colour with no alpha, so only the opacity changes along the
        // fade.
        QColor clear = solid;
        clear.setAlphaF(0);
        const bool bottom = edge_ == Qt::BottomEdge;
        // The gradient runs from the inner side, clear, to the outer edge, solid: downwards for
        // the bottom fade, upwards for the top one.
        QLinearGradient g(0, bottom ? 0 : height(), 0, bottom ? height() : 0);
        g.setColorAt(0, clear);
        g.setColorAt(1, solid);
        QPainter(this).fillRect(rect(), g);
    }

private:
    Qt::Edge edge_;
};

} // namespace

// Idle reads the same as a finished sync. The empty text at the end is for a value outside the
// enum.
QString syncText(const app::SyncState &state) {
    switch (state.kind) {
    case app::SyncState::Kind::idle:
    case app::SyncState::Kind::ok:
        return l10n::qtr("Đã đồng bộ");
    case app::SyncState::Kind::syncing:
        return l10n::qtr("Đang đồng bộ…");
    case app::SyncState::Kind::failed:
        return l10n::qtr("Chưa đồng bộ");
    }
    return {};
}

// Without an account the state of the stored session gives the status, and the sync state is not
// looked at. With an account the sync state decides both icon and status.
AccountChipModel AccountChipModel::of(const app::AppCoordinator &app) {
    AccountChipModel m;
    // Until the learner's state is in, the blank state's made-up name would show for a moment.
    if (app.loaded())
        m.name = QString::fromStdString(app.displayName());
    if (!app.account()) {
        m.icon = QStringLiteral("person.crop.circle");
        switch (app.storedSession()) {
        case app::AppCoordinator::StoredSession::settled:
            m.status = l10n::qtr("Khách · đăng nhập");
            break;
        case app::AppCoordinator::StoredSession::asking:
            m.status = l10n::qtr("Đang mở tài khoản…");
            break;
        case app::AppCoordinator::StoredSession::notOpened:
            m.status = l10n::qtr("Chưa mở được tài khoản");
            break;
        }
        return m;
    }
    switch (app.syncState().kind) {
    case app::SyncState::Kind::idle:
    case app::SyncState::Kind::ok:
        m.icon = QStringLiteral("checkmark.icloud");
        break;
    case app::SyncState::Kind::syncing:
        m.icon = QStringLiteral("arrow.triangle.2.circlepath.icloud");
        break;
    case app::SyncState::Kind::failed:
        m.icon = QStringLiteral("exclamationmark.icloud");
        break;
    }
    m.status = syncText(app.syncState());
    return m;
}

Sidebar::Sidebar(ShellContext &context, QWidget *parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("Sidebar"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *listHost = new QWidget(this);
    listHost->setObjectName(QStringLiteral("sidebarRows"));
    auto *list = new QVBoxLayout(listHost);
    list_ = list;
    list->setContentsMargins(0, 0, 0, 0);
    list->setAlignment(Qt::AlignTop);
    auto *scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setWidget(listHost);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Both bars are out of sight, yet the vertical one still holds range and value, from which the
    // fades and `keepCurrentInView` work.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab stops at the rows themselves, not at the area around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The fades are children of the viewport, not of the list, so they stay in place while the
    // rows scroll. They are made before the scroll bar is connected because `placeFades` uses
    // both.
    topFade_ = new EdgeFade(Qt::TopEdge, scroll->viewport());
    bottomFade_ = new EdgeFade(Qt::BottomEdge, scroll->viewport());
    topFade_->setObjectName(QStringLiteral("TopFade"));
    bottomFade_->setObjectName(QStringLiteral("BottomFade"));
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &Sidebar::placeFades);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &Sidebar::placeFades);
    // New rows' heights or a new window height move the rows: the current one stays in view.
    // Queued: the range changes before the rows have taken their new places.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &Sidebar::keepCurrentInView, Qt::QueuedConnection);
    // The viewport's resizes reach `eventFilter`, which places the fades anew.
    scroll->viewport()->installEventFilter(this);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after `setWidget`, which turns this property on for the widget it is given.
    listHost->setAutoFillBackground(false);
    // The header and the heading change size with the theme after this sidebar restyles.
    listHost->installEventFilter(this);
    outer->addWidget(scroll, 1);

    auto *header = new SidebarBrandHeader(listHost);
    list->addWidget(header);

    addEntry(list, l10n::qtr("Học tiếp"), "house", Pane{Pane::Kind::home});
    skillsHeading_ = new QLabel(listHost);
    list->addWidget(skillsHeading_);
    for (Skill s : Skill::allCases)
        addEntry(list, QString::fromStdString(s.title()), skillpage::skillIcon(s).c_str(),
                 Pane{Pane::Kind::skill, s});
    ruleHost_ = new QWidget(listHost);
    auto *ruleBox = new QVBoxLayout(ruleHost_);
    rule_ = new QFrame(ruleHost_);
    rule_->setFixedHeight(1); // one point, whatever the scale
    // The rule is nothing but its filled background, in the colour `restyle` puts into its
    // palette.
    rule_->setAutoFillBackground(true);
    ruleBox->addWidget(rule_);
    list->addWidget(ruleHost_);
    // Both open the statistics pane, each on its own tab: the tab is chosen first, so that the
    // pane opens on it.
    garden_ = addEntry(list, l10n::qtr("Vườn từ"), "leaf", Pane{Pane::Kind::stats},
                       app::StatsTab::garden);
    addEntry(list, l10n::qtr("Thi đấu"), "flag.checkered", Pane{Pane::Kind::compete});
    // Must be added after the garden's row: both carry the stats pane, and `row` returns the last
    // match.
    addEntry(list, l10n::qtr("Thống kê"), "chart.bar", Pane{Pane::Kind::stats},
             app::StatsTab::overview);
    addEntry(list, l10n::qtr("Chủ đề"), "paintpalette", Pane{Pane::Kind::theme});
    addEntry(list, l10n::qtr("Cài đặt"), "gearshape", Pane{Pane::Kind::settings});
    // Without a pane this row goes into `rows_`, where it is sized with the others, but not into
    // `entries_`, so it never takes part in the selection.
    NavRow *feedback = addEntry(list, l10n::qtr("Góp ý & Báo lỗi"), "text.bubble", std::nullopt);
    feedback->setNeverSelected(true);
    feedback->setToolTip(l10n::qtr("Gặp lỗi hoặc có ý tưởng mới? Gửi nhanh cho đội phát triển."));
    connect(feedback, &NavRow::clicked, this, &Sidebar::feedbackRequested);

    // The sidebar's own shortcuts: Ctrl stands for the Command key.
    for (const app::PaneShortcut &key : app::paneShortcuts()) {
        // Works for digits 0 to 9, whose key codes follow one another: a digit of 1 gives Ctrl+1.
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + key.digit)), this);
        shortcut->setContext(Qt::WindowShortcut);
        // Clicks the row instead of setting the section, so a shortcut to the stats pane also
        // chooses its tab. Each shortcut's pane needs a row of its own, as `row` gives null for
        // others.
        connect(shortcut, &QShortcut::activated, row(key.pane), &NavRow::click);
    }

    // Account chip.
    auto *chip = new Chip(this);
    chip_ = chip;
    chip_->setObjectName(QStringLiteral("AccountChip"));
    auto *chipRow = new QHBoxLayout(chip_);
    chipIcon_ = new QLabel(chip_);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    chipName_ = new QLabel(chip_);
    chipStatus_ = new QLabel(chip_);
    texts->addWidget(chipName_);
    texts->addWidget(chipStatus_);
    chipRow->addWidget(chipIcon_);
    chipRow->addLayout(texts, 1);
    connect(chip, &QAbstractButton::clicked, this,
            [this] { context_.app->setSection(Pane{Pane::Kind::account}); });
    outer->addWidget(chip_);

    app::AppCoordinator *app = context_.app.get();
    connect(app, &app::AppCoordinator::sectionChanged, this, &Sidebar::followSection);
    connect(app, &app::AppCoordinator::statsTabChanged, this, &Sidebar::followSection);
    connect(app, &app::AppCoordinator::accountChanged, this, &Sidebar::followAccount);
    connect(app, &app::AppCoordinator::syncStateChanged, this, &Sidebar::followAccount);
    connect(app, &app::AppCoordinator::storedSessionChanged, this, &Sidebar::followAccount);
    connect(app, &app::AppCoordinator::saveChanged, this, &Sidebar::followAccount);
    new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *) { restyle(); });
    followSection();
}

// Each row joins `rows_`, which sets heights; only one with a pane joins `entries_`, which handles
// selection. The list's parent widget must already be set, as it becomes the row's parent.
NavRow *Sidebar::addEntry(QVBoxLayout *list, const QString &title, const char *icon,
                          std::optional<Pane> pane, std::optional<app::StatsTab> tab) {
    auto *row = new NavRow(title, icon, list->parentWidget());
    list->addWidget(row);
    rows_.push_back(row);
    // A row the keyboard reaches scrolls into view.
    row->installEventFilter(this);
    if (pane) {
        entries_.push_back({row, *pane});
        // Pane and tab are captured by value because the parameters are gone when the click comes.
        connect(row, &NavRow::clicked, this, [this, p = *pane, tab] {
            if (tab)
                context_.app->setStatsTab(*tab);
            context_.app->setSection(p);
        });
    }
    return row;
}

// The widget where keyboard focus should enter: the chip on the account pane, else the selected
// row, else the first row. The constructor has always added rows, so `front` has one to return.
QWidget *Sidebar::keyboardEntry() const {
    if (context_.app->section().kind == Pane::Kind::account)
        return chip_;
    for (const Entry &e : entries_)
        if (e.row->isSelected())
            return e.row;
    return rows_.front();
}

NavRow *Sidebar::row(const Pane &pane) const {
    // The statistics row, not the garden's, stands for the stats pane.
    NavRow *found = nullptr;
    // No early return, as the last match counts: for the stats pane the garden's row is found
    // first and then replaced by the statistics row. A pane without a row, such as the account's,
    // gives null.
    for (const Entry &e : entries_)
        if (e.pane == pane)
            found = e.row;
    return found;
}

void Sidebar::followSection() {
    const Pane &section = context_.app->section();
    // The statistics pane shows one of two tabs, each with its own row.
    NavRow *selected =
        section.kind == Pane::Kind::stats && context_.app->statsTab() == app::StatsTab::garden
            ? garden_
            : row(section);
    // With a null `selected` this clears every row, which is right for the account pane, where the
    // chip is marked instead.
    for (const Entry &e : entries_)
        e.row->setSelected(e.row == selected);
    // The chip's marking depends on the section too, so it is brought up to date here.
    followAccount();
    keepCurrentInView();
    // Again once the pane that opens has settled the window's layout.
    QMetaObject::invokeMethod(this, &Sidebar::keepCurrentInView, Qt::QueuedConnection);
}

void Sidebar::keepCurrentInView() {
    for (const Entry &e : entries_) {
        if (!e.row->isSelected())
            continue;
        // Clear of the fades, which cover the edges while rows lie beyond them (at either end
        // of the list the scroll stops and its fade goes).
        QScrollBar *bar = scroll_->verticalScrollBar();
        const int fade = fadeHeight();
        // Measured in the list's coordinates, the same ones the scroll bar's value counts in.
        const int top = e.row->mapTo(scroll_->widget(), QPoint()).y();
        // For a row from 400 to 438, a fade of 24 and a viewport of 300 at value 0, 438 + 24
        // exceeds 300, so the bar goes to 162. The view then ends at 462, which leaves the row 24
        // above the edge.
        const int bottom = top + e.row->height();
        const int room = scroll_->viewport()->height();
        // The scroll bar keeps values within its range, so a row at the very top, which asks for a
        // negative value, ends at the minimum.
        if (top - fade < bar->value())
            bar->setValue(top - fade);
        else if (bottom + fade > bar->value() + room)
            bar->setValue(bottom + fade - room);
        return;
    }
}

// 24 times the scale, but at most a third of the viewport: a height of 60 at scale 1 gives 20.
// This keeps the two fades from meeting in a low window.
int Sidebar::fadeHeight() const {
    return std::min(qRound(24 * ThemeContext::of(this)->uiScale()),
                    scroll_->viewport()->height() / 3);
}

void Sidebar::followAccount() {
    const ThemeContext *c = ThemeContext::of(this);
    const auto &t = c->theme();
    const bool selected = context_.app->section().kind == Pane::Kind::account;
    // The cast holds because the constructor makes `chip_` as a `Chip`, a type known only in this
    // file.
    static_cast<Chip *>(chip_)->selected = selected;
    const QColor content = selected ? t.color.onAccentColor() : t.color.textColor();
    QColor secondary = selected ? t.color.onAccentColor() : t.color.textSecondaryColor();
    if (selected)
        secondary.setAlphaF(0.85);
    const AccountChipModel model = AccountChipModel::of(*context_.app);
    chipIcon_->setPixmap(designsystem::SystemIcons::pixmap(model.icon, qRound(18 * c->uiScale()),
                                                           content, devicePixelRatioF()));
    chipName_->setText(model.name);
    chipStatus_->setText(model.status);
    // While the name is still empty the status stands alone, without the separating dot.
    chip_->setAccessibleName(
        model.name.isEmpty() ? model.status : model.name + QStringLiteral(" · ") + model.status);
    // One palette serves both labels in turn: the name takes the content colour, then the status
    // takes the fainter one.
    QPalette p = chipName_->palette();
    p.setColor(QPalette::WindowText, content);
    chipName_->setPalette(p);
    p.setColor(QPalette::WindowText, secondary);
    chipStatus_->setPalette(p);
    // `selected` is a plain field, so changing it does not repaint the chip by itself.
    chip_->update();
}

// Fonts and margins are set before `fitRows`, which reads the size hints of chip and heading that
// depend on them.
void Sidebar::restyle() {
    const ThemeContext *c = ThemeContext::of(this);
    const auto &t = c->theme();
    const double k = c->uiScale();
    layout()->setSpacing(qRound(4 * k));
    skillsHeading_->setText(t.font.uppercaseLabels ? l10n::qtr("KỸ NĂNG") : l10n::qtr("Kỹ năng"));
    skillsHeading_->setFont(c->sz(11, QFont::Bold, std::nullopt, ThemeFontRole::body));
    skillsHeading_->setContentsMargins(qRound(12 * k), qRound(14 * k), 0, 0);
    QPalette p = skillsHeading_->palette();
    p.setColor(QPalette::WindowText, t.color.textSecondaryColor());
    skillsHeading_->setPalette(p);
    // Three quarters of the border colour's own alpha, so the rule looks lighter than an outline.
    QColor line = t.color.borderColor();
    line.setAlphaF(line.alphaF() * 0.75);
    QPalette rulePalette = rule_->palette();
    rulePalette.setColor(QPalette::Window, line);
    rule_->setPalette(rulePalette);
    ruleHost_->layout()->setContentsMargins(0, qRound(8 * k), 0, qRound(8 * k));
    chipName_->setFont(c->sz(13, QFont::DemiBold, std::nullopt, ThemeFontRole::body));
    chipStatus_->setFont(c->sz(11, QFont::Normal, std::nullopt, ThemeFontRole::body));
    chip_->layout()->setContentsMargins(qRound(10 * k), qRound(10 * k), qRound(10 * k),
                                        qRound(10 * k));
    chip_->layout()->setSpacing(qRound(10 * k));
    followAccount();
    fitRows();
    // The fades read the theme while painting, so a repaint is all they need.
    topFade_->update();
    bottomFade_->update();
}

// Works out how high the list would be with rows of the given height, without changing a row.
// Three shown items 38 high with a spacing of 4 give 114 + 8 = 122, plus the margins.
int Sidebar::listHeight(double rowPoints, int spacing) const {
    int height = 0;
    int shown = 0;
    for (int i = 0; i < list_->count(); ++i) {
        const QWidget *w = list_->itemAt(i)->widget();
        // Hidden items take no room or spacing in a layout. `isHidden` tells of an explicit hide,
        // so the sum is also right before the window is first shown.
        if (!w || w->isHidden())
            continue;
        const auto *navRow = qobject_cast<const NavRow *>(w);
        height += navRow ? navRow->heightFor(rowPoints) : w->sizeHint().height();
        ++shown;
    }
    const QMargins m = list_->contentsMargins();
    return height + spacing * std::max(0, shown - 1) + m.top() + m.bottom();
}

// What is left for the list: a height of 800 with no margins, a spacing of 4 and a chip of 60
// gives 736.
int Sidebar::navAreaHeight() const {
    const QLayout *outer = layout();
    const QMargins m = outer->contentsMargins();
    return height() - m.top() - m.bottom() - outer->spacing() - chip_->sizeHint().height();
}

void Sidebar::fitRows() {
    // From the sidebar's own height, not the scroll view's: that one is set by a layout pass
    // that may not have run yet.
    if (!chip_)
        return; // still being built
    const double k = ThemeContext::of(this)->uiScale();
    const int regularSpacing = qRound(4 * k);
    // Asks about the regular height of 38 even while the rows are compact. Measuring the current
    // rows would let a compact list that fits switch back to regular, then overflow again.
    compact_ = listHeight(38, regularSpacing) > navAreaHeight();
    for (NavRow *r : rows_)
        r->setRowHeight(compact_ ? 28 : 38);
    const int spacing = compact_ ? qRound(2 * k) : regularSpacing;
    // A new spacing makes the layout ask for another pass, which leads back here through
    // `eventFilter`; the check ends that round once the value is settled.
    if (list_->spacing() != spacing)
        list_->setSpacing(spacing);
}

void Sidebar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitRows();
}

bool Sidebar::event(QEvent *event) {
    // The base class handles the event first; the rows are fitted afterwards and the result is
    // passed on unchanged.
    const bool handled = QWidget::event(event);
    // The account chip changed size (its name, its font).
    if (event->type() == QEvent::LayoutRequest)
        fitRows();
    return handled;
}

// Watches three kinds of object: the list for layout requests, the viewport for resizes and the
// rows for focus. It only reacts and leaves the decision to the base class, so the widgets still
// get their events.
bool Sidebar::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::LayoutRequest && watched == scroll_->widget())
        fitRows();
    if (event->type() == QEvent::Resize && watched == scroll_->viewport()) {
        placeFades();
        // Queued, so that the scroll position is corrected after the current resize has been dealt
        // with.
        QMetaObject::invokeMethod(this, &Sidebar::keepCurrentInView, Qt::QueuedConnection);
    }
    if (event->type() == QEvent::FocusIn)
        if (auto *row = qobject_cast<NavRow *>(watched))
            scroll_->ensureWidgetVisible(row, 0, 0);
    return QWidget::eventFilter(watched, event);
}

// Places both fades over the viewport's edges and shows each only while the list goes on beyond
// it. With nothing to scroll, value, minimum and maximum are equal and both stay hidden.
void Sidebar::placeFades() {
    const QScrollBar *bar = scroll_->verticalScrollBar();
    const QWidget *viewport = scroll_->viewport();
    const int height = fadeHeight();
    topFade_->setGeometry(0, 0, viewport->width(), height);
    bottomFade_->setGeometry(0, viewport->height() - height, viewport->width(), height);
    topFade_->setVisible(bar->value() > bar->minimum());
    bottomFade_->setVisible(bar->value() < bar->maximum());
    // The list is a sibling inside the viewport, so the fades have to be lifted above it to be
    // seen.
    topFade_->raise();
    bottomFade_->raise();
}

} // namespace shell
