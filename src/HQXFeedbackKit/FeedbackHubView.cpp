/*
 * Shows the credit balance, the open surveys, an inline feedback form and the credit history in
 * one scrolling column, all fed by a feedback store. The constructor builds the fixed widgets
 * once; refresh() then computes a new view model from the store and pushes texts, fonts and
 * colours into them. Store signals and appearance changes both lead to refresh(), while showing
 * the widget starts a fetch whose results come back through those signals. Survey cards are the
 * part rebuilt from scratch, and shownSurveys_ remembers the last rows so that unchanged ones are
 * kept. The survey sheet and the feedback window share sheet_, so only one of them is open at a
 * time.
 */
#include "HQXFeedbackKit/FeedbackHubView.h"

#include "HQXFeedbackKit/CreditHistoryList.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/FeedbackView.h"
#include "HQXFeedbackKit/FeedbackWidgets.h"
#include "HQXFeedbackKit/SurveyView.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hqxfeedbackkit {

namespace {

// The shared base of the refresh and join buttons. The join button replaces the fill, stroke,
// foreground and font but keeps the radius and padding, so a change to those two here reaches
// both.
ButtonLook borderedLook(const FeedbackAppearance &app) {
    ButtonLook look;
    look.fill = app.surfaceAlt;
    look.stroke = app.border;
    look.foreground = app.text;
    look.radius = app.controlRadius;
    look.padding = QMargins(app.px(12), app.px(6), app.px(12), app.px(6));
    look.font = app.font(12, QFont::Medium);
    return look;
}

} // namespace

// Builds the widget tree without fonts, colours or most texts, which refresh() sets later. The
// order in which sections enter columnLayout_ matters: refresh() reaches the surveys and feedback
// sections as items 1 and 2, after the header at 0 and before the history at 3. Putting something
// above them would make the casts there hit the wrong item.
FeedbackHubView::FeedbackHubView(FeedbackStore *store, bool embedded, QWidget *parent)
    : QWidget(parent), store_(store ? store : &FeedbackStore::shared()), embedded_(embedded) {
    setObjectName(QStringLiteral("FeedbackHubView"));
    // Standalone it fills all of itself in paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent, !embedded_);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget(page);
    column_->setObjectName(QStringLiteral("HubColumn"));
    // The column takes nearly all the width through its stretch of 100 against 1 on each side.
    // Once it reaches the maximum width set in refresh(), the two outer stretches share the rest
    // equally and keep it centred.
    centre->addStretch(1);
    centre->addWidget(column_, 100);
    centre->addStretch(1);
    scroll->setWidget(page);
    // setWidget turns the content's background filling on; the host's background shows instead.
    page->setAutoFillBackground(false);
    columnLayout_ = new QVBoxLayout(column_);

    header_ = new FeedbackCard(column_);
    header_->setObjectName(QStringLiteral("CreditHeader"));
    auto *headerRow = new QHBoxLayout(header_);
    headerIcon_ = new FeedbackButton(header_);
    // A button serves here as a plain picture, so it must take neither clicks nor keyboard focus.
    headerIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerIcon_->setFocusPolicy(Qt::NoFocus);
    auto *balanceColumn = new QVBoxLayout;
    balanceLabel_ = new FeedbackText(header_);
    balance_ = new FeedbackText(header_);
    balance_->setObjectName(QStringLiteral("Balance"));
    balanceColumn->addWidget(balanceLabel_);
    balanceColumn->addWidget(balance_);
    refresh_ = new FeedbackButton(header_);
    refresh_->setObjectName(QStringLiteral("RefreshButton"));
    headerRow->addWidget(headerIcon_);
    headerRow->addLayout(balanceColumn, 1);
    headerRow->addWidget(refresh_);
    columnLayout_->addWidget(header_);
    connect(refresh_, &QAbstractButton::clicked, this, &FeedbackHubView::refreshAll);

    auto *surveysSection = new QVBoxLayout;
    surveysHeading_ = new FeedbackText(column_);
    surveysHeading_->setHeading(true);
    surveys_ = new QWidget(column_);
    surveys_->setObjectName(QStringLiteral("HubSurveys"));
    auto *surveysLayout = new QVBoxLayout(surveys_);
    surveysLayout->setContentsMargins(0, 0, 0, 0);
    surveysSection->addWidget(surveysHeading_);
    surveysSection->addWidget(surveys_);
    columnLayout_->addLayout(surveysSection);

    auto *feedbackSection = new QVBoxLayout;
    auto *feedbackRow = new QHBoxLayout;
    feedbackHeading_ = new FeedbackText(column_);
    feedbackHeading_->setHeading(true);
    openWindow_ = new FeedbackButton(column_);
    openWindow_->setObjectName(QStringLiteral("OpenWindowButton"));
    feedbackRow->addWidget(feedbackHeading_, 1);
    feedbackRow->addWidget(openWindow_);
    formCard_ = new FeedbackCard(column_);
    auto *formLayout = new QVBoxLayout(formCard_);
    // The form works on the same store as the hub, including when the hub fell back to the shared
    // one.
    inlineForm_ = new FeedbackView(store_, std::nullopt, {}, true, formCard_);
    formLayout->addWidget(inlineForm_);
    feedbackSection->addLayout(feedbackRow);
    feedbackSection->addWidget(formCard_);
    columnLayout_->addLayout(feedbackSection);
    connect(openWindow_, &QAbstractButton::clicked, this, &FeedbackHubView::openFeedbackWindow);

    history_ = new QWidget(column_);
    history_->setObjectName(QStringLiteral("GrantHistory"));
    auto *historyLayout = new QVBoxLayout(history_);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyHeading_ = new FeedbackText(history_);
    historyHeading_->setHeading(true);
    grants_ = new CreditHistoryList(history_);
    grants_->setObjectName(QStringLiteral("GrantRows"));
    historyLayout->addWidget(historyHeading_);
    historyLayout->addWidget(grants_);
    columnLayout_->addWidget(history_);
    columnLayout_->addStretch(1);

    // All of these feed the view model, so each leads to a full refresh(). The configuration is
    // among them because its base URL decides what the empty card says.
    for (auto signal :
         {&FeedbackStore::surveysChanged, &FeedbackStore::creditBalanceChanged,
          &FeedbackStore::creditGrantsChanged, &FeedbackStore::isLoadingSurveysChanged,
          &FeedbackStore::lastSurveySyncErrorChanged, &FeedbackStore::configurationChanged})
        connect(store_, signal, this, &FeedbackHubView::refresh);
    // Survey cards carry the fonts and colours they were built with, so the remembered rows are
    // dropped first; otherwise rebuildSurveys() would find equal rows and keep the old look. The
    // extra update() repaints the background, which paintEvent takes from the appearance.
    tracker_ = new FeedbackAppearanceTracker(this, [this](const FeedbackAppearance &) {
        shownSurveys_.clear();
        refresh();
        update();
    });
    // The tracker's first call came before tracker_ was set.
    refresh();
}

// The credits are requested from the callback of the survey refresh, not beside it, so the two run
// in sequence.
void FeedbackHubView::refreshAll() {
    if (!store_)
        return;
    // The callback runs later, when the store may already have been destroyed. The QPointer turns
    // null in that case and the credit request is skipped.
    QPointer<FeedbackStore> store = store_;
    whenFinished(this, store_->refreshSurveys(true), [store] {
        if (store)
            store->refreshCredits();
    });
}

// The survey is looked up by id in the store's present list, so the sheet opens with its current
// content. If the survey has left the list since its card was drawn, nothing happens. The sheet_
// guard ends when the dialog object is destroyed, because QPointer then becomes null; hiding the
// dialog alone does not end it.
void FeedbackHubView::joinSurvey(const QString &surveyId) {
    if (!store_ || sheet_)
        return;
    for (const auto &survey : store_->surveys())
        if (survey.id == surveyId) {
            sheet_ = SurveyView::presentSheet(this, survey, store_);
            sheet_->open();
            return;
        }
}

// Shares the sheet_ guard with joinSurvey(), so this does nothing while a survey sheet exists, and
// the other way round.
void FeedbackHubView::openFeedbackWindow() {
    if (sheet_)
        return;
    sheet_ = FeedbackView::presentSheet(this, store_);
    sheet_->open();
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Only a show made by the program fetches again.
void FeedbackHubView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        refreshAll();
}

// Safe to call at any moment after construction began: without a tracker or a store it leaves the
// widgets as they are. The model has to be replaced before rebuildSurveys() and rebuildGrants()
// run, since both read model_ and take no arguments.
void FeedbackHubView::refresh() {
    if (!tracker_ || !store_)
        return;
    const FeedbackAppearance &app = tracker_->appearance();
    const auto &configuration = store_->configuration();
    // The last argument is false only when a configuration exists and its base URL is unset. With
    // no configuration at all it is true, so the empty card shows the sync error or the general
    // explanation.
    model_ = makeFeedbackHubViewModel(
        store_->surveys(), store_->creditBalance(), store_->creditGrants(),
        store_->isLoadingSurveys(), store_->lastSurveySyncError(),
        !configuration || !FeedbackConfiguration::isUnset(configuration->baseURL));
    const int pad = app.px(embedded_ ? 20 : 24);
    columnLayout_->setContentsMargins(pad, pad, pad, pad);
    columnLayout_->setSpacing(app.px(18));
    column_->setMaximumWidth(app.px(820));
    column_->setProperty("outerPadding", pad);

    header_->setLook(app.surface, app.border, app.cardRadius);
    const int p16 = app.px(16);
    header_->layout()->setContentsMargins(p16, p16, p16, p16);
    header_->layout()->setSpacing(app.px(14));
    // Item 1 of the header row is the balance column, between the icon at 0 and the refresh button
    // at 2. The cast depends on the order in the constructor.
    static_cast<QBoxLayout *>(header_->layout()->itemAt(1)->layout())->setSpacing(app.px(3));
    ButtonLook iconLook;
    iconLook.fill = withAlpha(app.accent, 0.14);
    iconLook.foreground = app.accent;
    iconLook.radius = app.controlRadius;
    const int p12 = app.px(12);
    iconLook.padding = QMargins(p12, p12, p12, p12);
    iconLook.icon = QStringLiteral("sparkles.rectangle.stack.fill");
    iconLook.iconSide = app.px(26);
    headerIcon_->setLook(iconLook);
    balanceLabel_->setLook(app.font(13, QFont::Medium), app.textSecondary);
    balanceLabel_->setText(model_.balanceLabel);
    balance_->setLook(app.font(22, QFont::Bold, true), app.text);
    balance_->setText(model_.balance);
    ButtonLook refreshLook = borderedLook(app);
    refreshLook.icon = QStringLiteral("arrow.clockwise");
    refreshLook.iconSide = app.px(13);
    refreshLook.busy = model_.loading;
    refresh_->setText(model_.loading ? QString() : model_.refreshText);
    // Named while it turns too: it stays a stop.
    refresh_->setAccessibleName(model_.refreshText);
    refresh_->setLook(refreshLook);

    // Item 1 is the surveys section and item 2, further down, the feedback section. Both were
    // added as box layouts, which is what makes the casts valid.
    static_cast<QBoxLayout *>(columnLayout_->itemAt(1)->layout())->setSpacing(app.px(10));
    surveysHeading_->setLook(app.font(16, QFont::DemiBold, true), app.text);
    surveysHeading_->setText(model_.surveysHeading);
    rebuildSurveys();

    static_cast<QBoxLayout *>(columnLayout_->itemAt(2)->layout())->setSpacing(app.px(10));
    feedbackHeading_->setLook(app.font(16, QFont::DemiBold, true), app.text);
    feedbackHeading_->setText(model_.feedbackHeading);
    ButtonLook openLook;
    openLook.foreground = app.accent;
    openLook.font = app.font(12, QFont::Normal);
    openLook.icon = QStringLiteral("arrow.up.right.square");
    openLook.iconSide = app.px(13);
    openLook.spacing = app.px(4);
    openWindow_->setText(model_.openWindowText);
    openWindow_->setLook(openLook);
    formCard_->setLook(app.surface, app.border, app.cardRadius);
    formCard_->layout()->setContentsMargins(p16, p16, p16, p16);

    history_->setVisible(model_.showHistory);
    history_->layout()->setSpacing(app.px(8));
    historyHeading_->setLook(app.font(15, QFont::DemiBold, true), app.text);
    historyHeading_->setText(model_.historyHeading);
    rebuildGrants();
}

// Leaves the cards alone when the rows equal those last built, so a change of balance or loading
// state does not replace the widgets under the user's pointer or focus. The empty card is rebuilt
// on each call, because its detail text can change, say from the explanation to a sync error,
// while the list of rows stays empty.
void FeedbackHubView::rebuildSurveys() {
    const FeedbackAppearance &app = tracker_->appearance();
    if (!model_.surveysEmpty && shownSurveys_ == model_.surveys && surveys_->layout()->count() > 0)
        return;
    auto *layout = static_cast<QVBoxLayout *>(surveys_->layout());
    clearLayout(layout);
    layout->setSpacing(app.px(10));
    const int p14 = app.px(14);
    // The model sets surveysEmpty exactly when it has no rows, so this branch and the loop below
    // never both add cards.
    if (model_.surveysEmpty) {
        auto *card = new FeedbackCard(surveys_);
        card->setObjectName(QStringLiteral("EmptySurveysCard"));
        card->setLook(app.surface, app.border, app.cardRadius);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(p14, p14, p14, p14);
        column->setSpacing(app.px(6));
        auto *first = new FeedbackText(card);
        first->setLook(app.font(14, QFont::Medium), app.text);
        first->setText(model_.emptyTitle);
        auto *second = new FeedbackText(card);
        second->setObjectName(QStringLiteral("EmptyDetail"));
        second->setLook(app.font(12, QFont::Normal), app.textSecondary);
        second->setText(model_.emptyDetail);
        column->addWidget(first);
        column->addWidget(second);
        layout->addWidget(card);
    }
    for (const auto &row : model_.surveys) {
        auto *card = new FeedbackCard(surveys_);
        card->setObjectName(QStringLiteral("SurveyRow_") + row.id);
        card->setLook(app.surface, app.border, app.cardRadius);
        auto *line = new QHBoxLayout(card);
        line->setContentsMargins(p14, p14, p14, p14);
        line->setSpacing(app.px(12));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(app.px(4));
        auto *titleLine = new QHBoxLayout;
        titleLine->setSpacing(app.px(8));
        auto *title = new FeedbackText(card);
        title->setLook(app.font(15, QFont::DemiBold), app.text);
        title->setText(row.title);
        title->setObjectName(QStringLiteral("SurveyTitle"));
        // The capsule right after the title; the free space goes after both. The title keeps
        // its one line while the row has room and wraps only when it has not.
        title->setWholeLineHint(true);
        titleLine->addWidget(title);
        if (row.reward) {
            // Another button used as a label: it ignores the mouse and cannot be reached by
            // keyboard, which leaves the join button as the card's one control.
            auto *capsule = new FeedbackButton(card);
            capsule->setObjectName(QStringLiteral("RewardCapsule"));
            capsule->setAttribute(Qt::WA_TransparentForMouseEvents);
            capsule->setFocusPolicy(Qt::NoFocus);
            ButtonLook look;
            look.fill = withAlpha(app.positive, 0.16);
            look.foreground = app.positive;
            look.radius = -1;
            look.padding = QMargins(app.px(8), app.px(3), app.px(8), app.px(3));
            look.font = app.font(11, QFont::DemiBold);
            capsule->setText(*row.reward);
            capsule->setLook(look);
            titleLine->addWidget(capsule, 0, Qt::AlignVCenter);
        }
        titleLine->addStretch(1);
        texts->addLayout(titleLine);
        if (row.description) {
            auto *description = new FeedbackText(card);
            description->setObjectName(QStringLiteral("SurveyDescription"));
            description->setLook(app.font(13, QFont::Normal), app.textSecondary, 2);
            description->setText(*row.description);
            texts->addWidget(description);
        }
        auto *join = new FeedbackButton(card);
        join->setObjectName(QStringLiteral("JoinButton"));
        ButtonLook joinLook = borderedLook(app);
        joinLook.fill = app.accent;
        // An invalid colour replaces the border taken over from borderedLook().
        joinLook.stroke = QColor();
        joinLook.foreground = app.onAccent;
        joinLook.font = app.font(13, QFont::DemiBold);
        join->setText(model_.joinText);
        join->setLook(joinLook);
        // The handler keeps its own copy of the id, since `row` refers into model_, which the next
        // refresh() replaces.
        const QString id = row.id;
        connect(join, &QAbstractButton::clicked, this, [this, id] { joinSurvey(id); });
        line->addLayout(texts, 1);
        line->addWidget(join);
        layout->addWidget(card);
    }
    // Recorded for the empty state too. After the empty card this holds no rows, so the first
    // survey to arrive differs from it and gets past the early return above.
    shownSurveys_ = model_.surveys;
}

// Unlike the survey cards, the history has no comparison here: the look and the rows are handed to
// the list on each refresh, and the look comes from the current appearance.
void FeedbackHubView::rebuildGrants() {
    const FeedbackAppearance &app = tracker_->appearance();
    CreditHistoryList::Look look;
    look.fill = app.surface;
    look.source = app.text;
    look.credits = app.positive;
    look.radius = app.controlRadius;
    look.sourceFont = app.font(13, QFont::Medium);
    look.creditsFont = app.font(13, QFont::DemiBold);
    look.padding = QMargins(app.px(12), app.px(6), app.px(12), app.px(6));
    look.spacing = app.px(6);
    grants_->setLook(look);
    grants_->setRows(model_.grants);
}

// Standalone, the widget has WA_OpaquePaintEvent set, so Qt does not clear it beforehand and the
// whole rectangle has to be filled here. Embedded, nothing is drawn and the host's background
// shows through.
void FeedbackHubView::paintEvent(QPaintEvent *) {
    if (embedded_ || !tracker_)
        return;
    QPainter p(this);
    p.fillRect(rect(), tracker_->appearance().background);
}

} // namespace hqxfeedbackkit
