/*
 * Shows the result of a finished round and turns its buttons and keys into calls on the
 * coordinator. Coordinator signals schedule a coalesced `refresh`, which reads fresh inputs,
 * builds a view model and rebuilds the widgets when that model differs from the one on screen. The
 * cards scroll inside `content_`, while the action row sits below in `actions_` and `placeActions`
 * keeps the two in line. `activate` and `deactivate` bracket the time the screen is in use, and
 * with it the single-shot timer that ends in `rate`.
 */
#include "Features/Study/Results/ResultView.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/AdaptiveGridLayout.h"
#include "DesignSystem/BigButton.h"
#include "DesignSystem/KeyboardRules.h"
#include "DesignSystem/ThemedText.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Study/Results/ResultCards.h"
#include "Features/Study/Results/ResultInputsFrom.h"
#include "Features/Study/Results/ReviewPromptPolicy.h"
#include "Features/Study/Results/RoundOutcome.h"
#include "Features/Study/Results/SpeedChart.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/QtText.h"

namespace studyresults {

using designsystem::TextStyle;
using designsystem::ThemedLabel;
using designsystem::Token;
using hqxthemekit::ThemeFontRole;

namespace {

using designsystem::clearLayout;
using designsystem::px;
using designsystem::qs;

// The mastery changes card and the summary column side by side when the card keeps 480 beside
// the column's 360, else one above the other.
class ChangesRow : public QWidget {
public:
    // `changes` may be null: the summary then stands alone and `apply` has nothing to arrange. The
    // stacked width limit has to be set here, because the box starts top to bottom and `apply`
    // returns early while the direction already fits.
    ChangesRow(QWidget *changes, QWidget *summary, double k)
        : changes_(changes), summary_(summary), k_(k),
          box_(new QBoxLayout(QBoxLayout::TopToBottom, this)) {
        setObjectName("changesAndSummary");
        box_->setContentsMargins(0, 0, 0, 0);
        box_->setSpacing(px(16, k));
        // The stretch gives the changes card whatever width the column leaves free.
        if (changes_)
            box_->addWidget(changes_, 1);
        box_->addWidget(summary_);
        // Stacked (or alone), the column fills the width up to the chart card's widest.
        summary_->setMaximumWidth(px(640 + 32, k));
        // The width may still be a default before the first layout; later resize events settle the
        // arrangement.
        apply(width());
    }
    // The layout's own direction is the state, so there is no separate flag to keep in step with
    // it.
    bool sideBySide() const { return box_->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        apply(width());
    }

private:
    // With k = 1 the row needs 480 + 16 + 360 = 856: at 856 the two stand side by side, at 855
    // they stack.
    void apply(int width) {
        if (!changes_)
            return;
        const bool row = width >= px(480 + 16 + 360, k_);
        // Sizes and alignments below change only when the arrangement flips, so an ordinary resize
        // does not disturb the layout again.
        if (row == sideBySide())
            return;
        box_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // Side by side, each card keeps its own height, from the top.
        if (row) {
            summary_->setFixedWidth(px(360, k_));
            box_->setAlignment(summary_, Qt::AlignTop);
            box_->setAlignment(changes_, Qt::AlignTop);
        } else {
            // `setFixedWidth` pinned both the minimum and the maximum, so both are undone;
            // otherwise the stacked column would stay at its side-by-side width.
            summary_->setMinimumWidth(0);
            summary_->setMaximumWidth(px(640 + 32, k_));
            // An empty alignment lets the widgets fill their cells again instead of keeping to the
            // top.
            box_->setAlignment(summary_, Qt::Alignment());
            box_->setAlignment(changes_, Qt::Alignment());
        }
    }

    QWidget *changes_;
    QWidget *summary_;
    double k_;
    QBoxLayout *box_;
};

// A wrapping text that asks for the width of its one line: beside a button it takes no more room
// than it needs and wraps only where the row is too narrow.
class LineLabel : public ThemedLabel {
public:
    using ThemedLabel::ThemedLabel;
    // Measures the text as a single line and adds the margins on both sides plus one spare pixel.
    // The height is asked for that same width, so the two halves of the hint agree.
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        const int width =
            fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2 * margin() + 1;
        return {width, heightForWidth(width)};
    }
};

// Qt's digit key codes are consecutive, so Key_3 minus Key_0 gives 3. Other keys give none, which
// `quickFix` turns down.
std::optional<int> digitOf(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    return std::nullopt;
}

} // namespace

// Sets up the lasting parts once: layouts, shortcuts, timer and connections. What depends on the
// model is left to `rebuild`, reached through the `refresh` at the end, so the screen is filled by
// the time the constructor returns.
ResultView::ResultView(std::shared_ptr<app::AppCoordinator> app, std::string unitID, Skill skill,
                       QSettings *defaults, hqxthemekit::ThemeEngine *engine, QWidget *parent)
    : QWidget(parent), app_(std::move(app)), unitID_(std::move(unitID)), skill_(skill),
      defaults_(defaults), content_(new QWidget), actions_(new QWidget), rating_(new QTimer(this)) {
    setObjectName("resultView");
    // This layout stays for the life of the screen; `rebuild` empties it and casts
    // `content_->layout()` back to this type.
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    // The container pads 24 on every side; 12 more on the sides make the screen's 36.
    scroll_ = new hqxthemekit::AdaptiveScrollContainer(1080 + 24, content_, engine, this);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(scroll_, 1);
    actions_->setObjectName("actionBar");
    // The content can move or change width while this widget keeps its size, for example when a
    // scroll bar appears; the filter lets the action row follow.
    content_->installEventFilter(this);
    // `rebuild` and `placeActions` reach this layout through `actions_->layout()`, so it must
    // exist before the first refresh.
    new QVBoxLayout(actions_);
    box->addWidget(actions_);
    // The screen holds the keyboard (its actions' keys), as a screen reader announces it; Tab
    // runs through its buttons.
    setAccessibleName(l10n::qtr("Kết quả"));
    // The primary action is looked up when the key is pressed, so Return follows the model then
    // shown. Returning straight after `run` also matters: the call may lead to a new model, and
    // the loop must not go on over the old list.
    designsystem::bindPageEnter(this, [this] {
        for (const ActionButton &b : model_.actions)
            if (b.primary)
                return run(b.action);
    });
    // Escape leaves for the main window; the sidebar's shortcuts open their panes from here too.
    auto *leave =
        new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { run(Action::goHome); });
    // Limits Escape to times when the focus is in this screen or one of its children.
    leave->setContext(Qt::WidgetWithChildrenShortcut);
    for (const app::PaneShortcut &key : app::paneShortcuts()) {
        // Digit 1 becomes Ctrl+1 and so on. The handler holds its own copies of the coordinator
        // pointer and the key, so it reads no member of this view while the screen is being
        // switched.
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + key.digit)), this,
                                       [app = app_, key] {
                                           // Tab and pane are chosen first, so the main window
                                           // opens with them already set.
                                           if (key.tab)
                                               app->setStatsTab(*key.tab);
                                           app->setSection(key.pane);
                                           app->setScreen(app::Screen::main());
                                       });
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    }

    // One start gives at most one call of `rate`; another needs `restartRating`.
    rating_->setSingleShot(true);
    connect(rating_, &QTimer::timeout, this, &ResultView::rate);

    app::AppCoordinator *c = app_.get();
    // Several of these signals may come from one change. Scheduling instead of refreshing at once
    // folds them into a single rebuild.
    for (auto signal :
         {&app::AppCoordinator::saveChanged, &app::AppCoordinator::lastResultChanged,
          &app::AppCoordinator::lastRoundChanged, &app::AppCoordinator::accountChanged,
          &app::AppCoordinator::itemsChanged, &app::AppCoordinator::activeReviewChanged,
          &app::AppCoordinator::doneSetChanged, &app::AppCoordinator::activeNewBatchChanged})
        connect(c, signal, this, [this] { refreshLater_.schedule(); });
    // A new result arriving while the screen is in use gets its own full delay. Otherwise
    // `activate` starts the timer later.
    connect(c, &app::AppCoordinator::lastResultChanged, this, [this] {
        if (active_)
            restartRating();
    });
    // A theme or scale change leaves the model equal, and `refresh` would skip it, so the widgets
    // are rebuilt directly. `built_` holds this back until there is a first model.
    new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *) {
        if (built_)
            rebuild();
    });
    refresh();
}

ResultView::~ResultView() = default;

// Taking the focus is what makes the screen's keys work, since its shortcuts and key handler
// depend on focus inside it. The rating delay starts from zero on each activation.
void ResultView::activate() {
    active_ = true;
    setFocus();
    restartRating();
}

// Stops a pending rating step and forgets its result, so a screen that was left raises no prompt.
void ResultView::deactivate() {
    active_ = false;
    rating_->stop();
    ratedFor_.reset();
}

// Cancels the scheduled pass first, since this call does its work. An equal model leaves the
// widgets alone and with them the focus; `built_` forces the first build even if the model equals
// a default one.
void ResultView::refresh() {
    refreshLater_.cancel();
    ResultViewModel model = buildResultViewModel(resultInputs(*app_, unitID_, skill_, selected_));
    if (built_ && model == model_)
        return;
    model_ = std::move(model);
    rebuild();
}

// The selection is an input of the view model, so the refresh moves the highlight without touching
// the rows here.
void ResultView::select(const std::string &ref) {
    selected_ = ref;
    refresh();
}

// Throws the current widgets away and creates new ones from `model_`. The scale is read once and
// handed to the builders, so their sizes agree.
void ResultView::rebuild() {
    built_ = true;
    // Has to be asked before the layouts are cleared, because a focused button goes with them. At
    // the end the view itself takes the focus, which keeps Return, Escape and Alt+digit working.
    const bool hadFocus = hasFocus() || isAncestorOf(QApplication::focusWidget());
    const hqxthemekit::ThemeContext *context = hqxthemekit::ThemeContext::of(this);
    const double k = context->uiScale();
    auto *column = static_cast<QVBoxLayout *>(content_->layout());
    clearLayout(column);
    column->setContentsMargins(px(12, k), 0, px(12, k), 0);
    column->setSpacing(px(18, k));
    // A card's face sits inside the room for its shadow: the rows of text start where the faces
    // start.
    const QMargins face =
        hqxthemekit::cardOutsets(context->theme(), k, ResultCard::styleFor(context->theme(), k))
            .toMargins();
    // Returns the widget it indents, so a row can be wrapped on its way into a layout.
    const auto inLine = [&face](QWidget *row) {
        row->setContentsMargins(face.left(), 0, face.right(), 0);
        return row;
    };

    auto *headline = new QHBoxLayout;
    headline->setContentsMargins(face.left(), 0, face.right(), 0);
    headline->setSpacing(px(12, k));
    auto *title = new ThemedLabel(qs(model_.title),
                                  TextStyle{26, QFont::Bold, ThemeFontRole::title, Token::text});
    title->setObjectName("resultTitle");
    auto *subtitle =
        new ThemedLabel(qs(model_.subtitle),
                        TextStyle{15, QFont::Normal, ThemeFontRole::body, Token::textSecondary});
    subtitle->setObjectName("resultSubtitle");
    headline->addWidget(title, 0, Qt::AlignBaseline);
    headline->addWidget(subtitle, 0, Qt::AlignBaseline);
    headline->addStretch(1);
    column->addLayout(headline);

    column->addWidget(figures(k));
    column->addWidget(changesAndSummary(k));
    // The view model leaves the outcome out for speaking and for rounds without recall data.
    if (model_.outcome)
        for (QWidget *line :
             outcomeLines(*model_.outcome, k, [this](const QString &phrase) { speak(phrase); }))
            column->addWidget(inLine(line));
    // The action bar is not part of the scrolling column and has to be cleared separately.
    // `placeActions` follows because its paddings depend on the scale, which may have changed.
    auto *bar = static_cast<QVBoxLayout *>(actions_->layout());
    clearLayout(bar);
    bar->addWidget(inLine(actionRow(k)));
    placeActions();
    if (model_.guestText)
        column->addWidget(inLine(guestRow(k)));
    // Takes up the spare height of a tall window, so the rows above stay together at the top.
    column->addStretch(1);
    if (hadFocus)
        setFocus();
}

// Builds the figure cards and a grid that picks its column count from the available width.
QWidget *ResultView::figures(double k) {
    auto *area = new QWidget;
    area->setObjectName("figures");
    const int spacing = px(14, k);
    // One row when four cards of their ideal width (at least 160) fit, else two columns.
    std::vector<QPointer<QWidget>> cards;
    for (const KpiCard &card : model_.kpis)
        cards.emplace_back(kpiCard(card, k));
    const int minWidth = px(160, k);
    auto *grid = new designsystem::AdaptiveGridLayout(
        [cards, minWidth, spacing](double width) {
            // Card hints are read when the grid asks, so the widest card sets the limit. With a
            // widest hint of 180 and a spacing of 14, four columns need 4 * 180 + 3 * 14 = 762; at
            // 761 there are two. The guarded pointers let the closure skip cards that have been
            // deleted.
            int cardWidth = minWidth;
            for (const QPointer<QWidget> &card : cards)
                if (card)
                    cardWidth = std::max(cardWidth, card->sizeHint().width());
            return width >= 4 * cardWidth + 3 * spacing ? 4 : 2;
        },
        spacing, spacing, area);
    grid->setContentsMargins(0, 0, 0, 0);
    for (const QPointer<QWidget> &card : cards)
        grid->addWidget(card);
    // A fixed vertical policy keeps the cards at their natural height and leaves spare room to the
    // stretch at the end of the column.
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return area;
}

// Puts the speed chart, when the model has one, above the next review card. The returned widget
// has no parent yet; the layout of `ChangesRow` adopts it.
QWidget *ResultView::summary(double k) {
    auto *col = new QWidget;
    col->setObjectName("summaryColumn");
    auto *box = new QVBoxLayout(col);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(px(14, k));
    const SummaryColumn &m = model_.summary;
    if (m.chart) {
        auto *card = new ResultCard(k);
        card->setObjectName("speedChartCard");
        card->column()->addWidget(new ThemedLabel(
            qs(m.chart->title), TextStyle{14, QFont::DemiBold, ThemeFontRole::body, Token::text}));
        card->column()->addWidget(new SpeedChart(*m.chart, k));
        box->addWidget(card);
    }
    auto *next = new ResultCard(k);
    next->setObjectName("nextReviewCard");
    next->column()->addWidget(new ThemedLabel(
        qs(m.nextReviewTitle), TextStyle{15, QFont::DemiBold, ThemeFontRole::body, Token::text}));
    auto *line =
        new ThemedLabel(qs(m.nextReviewLine),
                        TextStyle{13, QFont::Normal, ThemeFontRole::body, Token::textSecondary});
    line->setObjectName("nextReviewLine");
    line->setWordWrap(true);
    next->column()->addWidget(line);
    box->addWidget(next);
    // Keeps the cards at the top when the column is given more height than they need.
    box->addStretch(1);
    return col;
}

// Passes a null card to `ChangesRow` when no mastery changed, which leaves the summary alone. A
// row click goes through `select`, while a level request goes to the coordinator and relies on its
// signals for the redraw.
QWidget *ResultView::changesAndSummary(double k) {
    QWidget *changes = nullptr;
    if (model_.changes) {
        auto *card = new MasteryChangesCard(*model_.changes, k);
        connect(card, &MasteryChangesCard::rowSelected, this,
                [this](const std::string &ref) { select(ref); });
        connect(card, &MasteryChangesCard::levelRequested, this, [this](int level) {
            // The target is worked out at the click. With no row chosen it is the first change,
            // the same rule that highlights a row and serves Alt+digit; with no target nothing is
            // set.
            if (const auto ref = selectedRef(selected_, app_->lastRoundChanges()))
                app_->setManualMastery(*ref, level);
        });
        changes = card;
    }
    return new ChangesRow(changes, summary(k), k);
}

void ResultView::placeActions() {
    // The edges of the column above, which the container centres, padded 12 more on the sides.
    const double k = hqxthemekit::ThemeContext::of(this)->uiScale();
    // Each side is measured on its own, since a scroll bar can make them differ. In a view 1200
    // wide with the content at x = 50 and 1090 wide, at k = 1, left is 50 + 12 = 62 and right is
    // 1200 - 1140 + 12 = 72.
    const int left = content_->mapTo(this, QPoint()).x() + px(12, k);
    const int right =
        width() - (content_->mapTo(this, QPoint()).x() + content_->width()) + px(12, k);
    // Content reaching past the view gives a negative distance; clamping to 0 keeps the buttons
    // inside.
    actions_->layout()->setContentsMargins(std::max(0, left), px(12, k), std::max(0, right),
                                           px(24, k));
}

// The right margin depends on this widget's width, so it changes even when the content stays where
// it is.
void ResultView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeActions();
}

// Watches the content's geometry without consuming the event, so the content still handles it.
bool ResultView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == content_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeActions();
    return QWidget::eventFilter(watched, event);
}

QWidget *ResultView::actionRow(double k) {
    auto *row = new QWidget;
    row->setObjectName("actionRow");
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(px(12, k));
    for (const ActionButton &b : model_.actions) {
        auto *button = new designsystem::BigButton(qs(b.title), b.primary);
        button->setObjectName(b.primary ? "primaryAction" : "action");
        // The handler keeps a copy of the action, because `b` refers into `model_`, which a later
        // refresh replaces.
        const Action action = b.action;
        connect(button, &QAbstractButton::clicked, this, [this, action] { run(action); });
        line->addWidget(button);
    }
    if (model_.shareTitle) {
        auto *shareButton = new QPushButton(qs(*model_.shareTitle));
        shareButton->setObjectName("share");
        shareButton->setFlat(true);
        shareButton->setCursor(Qt::PointingHandCursor);
        hqxthemekit::sz(shareButton, 14, QFont::Normal);
        const QColor accent = hqxthemekit::ThemeContext::of(this)->theme().color.accentColor();
        // Measured after the font is set, so the icon is as tall as the button's text.
        const int side = QFontMetrics(shareButton->font()).height();
        designsystem::setLeadingIcon(shareButton, QStringLiteral("square.and.arrow.up"), side,
                                     accent);
        shareButton->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                .arg(accent.name()));
        connect(shareButton, &QPushButton::clicked, this, &ResultView::share);
        line->addWidget(shareButton);
    }
    line->addStretch(1);
    return row;
}

// Needs `guestText` to be set, as it is dereferenced unchecked; `rebuild` tests it before calling.
QWidget *ResultView::guestRow(double k) {
    auto *row = new QWidget;
    row->setObjectName("guestRow");
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(px(12, k));
    auto *text =
        new LineLabel(qs(*model_.guestText),
                      TextStyle{13, QFont::Normal, ThemeFontRole::body, Token::textSecondary});
    text->setObjectName("guestText");
    text->setWordWrap(true);
    line->addWidget(text);
    auto *button = new designsystem::BigButton(qs(model_.guestButton), false);
    button->setObjectName("register");
    // The text wraps before the button gives up any of its title.
    button->setSizePolicy(QSizePolicy::Fixed, button->sizePolicy().verticalPolicy());
    connect(button, &QAbstractButton::clicked, this, [this] {
        // The page is chosen before the sign-in window is shown, so it opens on registration.
        app_->setAuthPage(app::AuthPage::register_);
        app_->setShowAuth(true);
    });
    line->addWidget(button);
    line->addStretch(1);
    return row;
}

// Buttons, Return and Escape meet here, so an action does the same whichever way it was asked for.
void ResultView::run(Action action) {
    // Opening another screen drops this one (later, through deleteLater): nothing of `this` is
    // used after the coordinator's call.
    const std::shared_ptr<app::AppCoordinator> app = app_;
    switch (action) {
    case Action::reviewAgain: {
        // Works on a copy of the active review: skill and focus are replaced, its other settings
        // stay. The copy is stored and the pending request cleared before the review opens.
        apptypes::ReviewConfig review = app->activeReview();
        review.skill = skill_;
        review.focus = apptypes::ReviewFocus::due;
        app->setActiveReview(review);
        app->setReviewRequest(std::nullopt);
        app->open("review", skill_, false);
        break;
    }
    case Action::learnNew:
        app->openLearnNew(skill_, std::nullopt);
        break;
    case Action::openNext:
        // The model sets `nextUnitID` under the same conditions that offer this action; the check
        // covers direct calls of `run`.
        if (model_.nextUnitID)
            app->open(*model_.nextUnitID, skill_, false);
        break;
    case Action::repeat:
        app->open(unitID_, skill_, false);
        break;
    case Action::goHome:
        app->setScreen(app::Screen::main());
        break;
    case Action::stats:
        app->setScreen(app::Screen::main());
        app->setSection(app::Pane{app::Pane::Kind::stats, apptypes::Skill::vocab});
        break;
    }
}

// Voice and rate are read at the moment of speaking, so a changed setting applies without a
// rebuild. Without a speaker nothing happens.
void ResultView::speak(const QString &phrase) {
    const apptypes::Prefs &prefs = app_->save().prefs;
    if (const auto speaker = app_->speaker())
        speaker->phrase(std::nullopt, phrase.toStdString(), prefs.voice, prefs.rate);
}

// Puts the share text on the clipboard; without a result the clipboard is left as it was.
void ResultView::share() {
    if (const auto &last = app_->lastResult())
        QApplication::clipboard()->setText(qs(app_->shareText(*last)));
}

// Used both for claiming a key and for acting on it, so the two steps cannot disagree on which
// keys count.
std::optional<std::pair<std::string, int>> ResultView::quickFixOf(const QKeyEvent *event) const {
    return quickFix(event->modifiers().testFlag(Qt::AltModifier), digitOf(event->key()),
                    app_->save().prefs.allowManualMastery, selected_, app_->lastRoundChanges());
}

bool ResultView::event(QEvent *event) {
    // Alt+digit is claimed before any shortcut of the window sees it.
    if (event->type() == QEvent::ShortcutOverride && quickFixOf(static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary press. The level itself
        // is set later, in `keyPressEvent`.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// Keys that are no quick fix go on to the base class.
void ResultView::keyPressEvent(QKeyEvent *event) {
    if (const auto fix = quickFixOf(event)) {
        app_->setManualMastery(fix->first, fix->second);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Drops the earlier run first, so no old id remains when there is no result or no settings store
// to keep the marks in.
void ResultView::restartRating() {
    rating_->stop();
    ratedFor_.reset();
    const auto &last = app_->lastResult();
    if (!last || !defaults_)
        return;
    // Remembers which result the delay belongs to; `rate` compares it with the result present when
    // the timer fires.
    ratedFor_ = last->id;
    rating_->start(ratingDelayMs_);
}

// Checks everything again, because the screen may have been left or the result replaced during the
// delay. An empty `ratedFor_` differs from any id and so ends the step too.
void ResultView::rate() {
    const auto &last = app_->lastResult();
    if (!active_ || !last || !defaults_ || ratedFor_ != last->id)
        return;
    // Only finished attempts count towards the policy's total; abandoned ones in the history are
    // left out.
    const auto &history = app_->save().progress.history;
    const int completed = int(std::count_if(history.begin(), history.end(),
                                            [](const apptypes::Attempt &a) { return a.done; }));
    const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTimeUtc();
    if (ReviewPromptPolicy::evaluateAndMarkIfEligible(app_->streak(), completed, last->acc,
                                                      last->done, *defaults_, now))
        emit reviewPromptRequested();
}

} // namespace studyresults
