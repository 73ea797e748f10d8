/*
 * Joins the home view to the coordinator in both directions. Changes of state schedule a refresh,
 * which rebuilds the whole model and hands it to the view; requests from the view become calls on
 * the coordinator. Until the learner's state is loaded a loading panel stands in for the view, and
 * followLoaded swaps the two and moves the keyboard along. The notice card and the update card are
 * made here but shown inside the view, the latter only after setUpdater has supplied an updater.
 */
#include "Features/Home/HomePage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/Pill.h"
#include "DesignSystem/SystemIcons.h"
#include "Features/Feedback/QuenwickHomeFeedbackBanner.h"
#include "Features/Home/HomeInputsFrom.h"
#include "Features/Settings/UpdateControl.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "KQProgress/AppUpdater.h"
#include "Localization/Localization.h"

namespace home {

// The notice's two labels are created as children of notice_ in the initialiser list, and members
// are initialised in the order the class declares them, so notice_ must be declared before both
// labels.
HomePage::HomePage(std::shared_ptr<app::AppCoordinator> app, hqxthemekit::ThemeEngine *engine,
                   QWidget *parent)
    : QWidget(parent), app_(std::move(app)), view_(new HomeView(engine, this)),
      loading_(new QWidget(this)), notice_(new hqxthemekit::ThemedCard(std::nullopt, false)),
      noticeIcon_(new QLabel(notice_)), noticeText_(new QLabel(notice_)) {
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(view_);
    box->addWidget(loading_);

    // While the learner's state loads: a busy bar and one line, centred. They show only when the
    // load takes a while, so that a short one does not flash them before the page.
    auto *column = new QVBoxLayout(loading_);
    column->addStretch(1);
    auto *busy = new QProgressBar(loading_);
    // An empty range makes Qt draw a moving busy bar instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(220);
    auto *note =
        new QLabel(QString::fromStdString(l10n::tr("Đang mở dữ liệu học của bạn…")), loading_);
    note->setAlignment(Qt::AlignHCenter);
    busy->setAccessibleName(note->text());
    loading_->setAccessibleName(note->text());
    loading_->setObjectName(QStringLiteral("homeLoading"));
    column->addWidget(busy, 0, Qt::AlignHCenter);
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addStretch(1);
    busy->hide();
    note->hide();
    // Using loading_ as the timer's context drops the callback if the panel is destroyed first. If
    // the load has already finished, the panel is hidden and showing its children displays
    // nothing.
    QTimer::singleShot(kLoadingNoteDelayMs, loading_, [busy, note] {
        busy->show();
        note->show();
    });
    // The route notice: an icon, the text and a close button on a card above the greeting.
    notice_->setObjectName(QStringLiteral("routeNotice"));
    auto *noticeLine = new QHBoxLayout(notice_);
    noticeText_->setWordWrap(true);
    // Markup in a notice appears as typed instead of being interpreted.
    noticeText_->setTextFormat(Qt::PlainText);
    noticeText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *close = new designsystem::Pill(QString::fromStdString(l10n::tr("Đóng")), notice_);
    close->setLabelFont(13, QFont::DemiBold);
    // Clicking the button leaves the keyboard where it was, so the view's shortcuts go on working.
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QAbstractButton::clicked, this, &HomePage::noticeClosed);
    noticeLine->addWidget(noticeIcon_, 0, Qt::AlignTop);
    noticeLine->addWidget(noticeText_, 1);
    noticeLine->addWidget(close, 0, Qt::AlignVCenter);
    notice_->hide();
    view_->setNotice(notice_);
    new hqxthemekit::ThemeContextTracker(notice_,
                                         [this](hqxthemekit::ThemeContext *) { restyleNotice(); });

    // Return reaches the view's shortcut when the page has the focus.
    setFocusProxy(view_);
    view_->setBanner(new features::feedback::QuenwickHomeFeedbackBanner(*app_, view_));

    app::AppCoordinator *c = app_.get();
    // None of these signals rebuilds the model directly; they all go through the one scheduled
    // refresh, which refresh() cancels when it runs first.
    for (auto signal :
         {&app::AppCoordinator::saveChanged, &app::AppCoordinator::doneSetChanged,
          &app::AppCoordinator::itemsChanged, &app::AppCoordinator::activeNewBatchChanged,
          &app::AppCoordinator::lastLearnNewSkillChanged, &app::AppCoordinator::accountChanged,
          &app::AppCoordinator::storedSessionChanged})
        connect(c, signal, this, [this] { refreshLater_.schedule(); });
    connect(c, &app::AppCoordinator::loadedChanged, this, &HomePage::followLoaded);

    connect(view_, &HomeView::learnNewRequested, this,
            [this](Skill skill) { app_->openLearnNew(skill, std::nullopt); });
    connect(view_, &HomeView::dueReviewRequested, this,
            [this](const apptypes::ReviewConfig &review) {
                // open() is given only the skill, so the full review configuration has to be
                // stored before it.
                app_->setActiveReview(review);
                app_->open("review", review.skill, false);
            });
    connect(view_, &HomeView::flexibleReviewRequested, this,
            [this] { app_->askReview(std::nullopt, std::nullopt); });
    connect(view_, &HomeView::gardenStageRequested, this, [this](int stage) {
        // The stage filter and the tab are set before the section changes, so both are in place
        // when the statistics pane is selected.
        app_->setGardenFilterMastery(stage);
        app_->setStatsTab(app::StatsTab::garden);
        app_->setSection(app::Pane{app::Pane::Kind::stats, Skill::vocab});
    });
    connect(view_, &HomeView::skillRequested, this, [this](Skill skill) {
        app_->setSection(app::Pane{app::Pane::Kind::skill, skill});
    });
    // Run once by hand, because a coordinator that is already loaded may send no further
    // loadedChanged.
    followLoaded();
}

void HomePage::followLoaded() {
    const bool loaded = app_->loaded();
    // The page's keyboard, given while the view was hidden for the load, reached nothing.
    const QWidget *focus = window()->focusWidget();
    // Read before the visibility changes below, since Qt moves the focus away from a widget that
    // gets hidden. If a widget elsewhere in the window has the keyboard this is false, and the end
    // of the load does not take it away.
    const bool hadFocus = !focus || focus == view_ || isAncestorOf(focus);
    // While it loads, the keyboard given to the page waits on the loading note, which is shown
    // and named, and moves on to the view with the state.
    setFocusProxy(loaded ? view_ : loading_);
    loading_->setVisible(!loaded);
    view_->setVisible(loaded);
    if (loaded) {
        refresh();
        // A page that is not on screen leaves the focus alone, even if the window had no focus
        // widget.
        if (hadFocus && isVisible())
            view_->setFocus(Qt::OtherFocusReason);
    }
}

void HomePage::refresh() {
    // This run already covers whatever a pending refresh would have picked up, so the model is not
    // built twice. Returning early below loses nothing either, as followLoaded refreshes when the
    // load ends.
    refreshLater_.cancel();
    if (!app_->loaded())
        return; // built once the state is in
    view_->setModel(buildHomeViewModel(homeInputs(*app_)));
}

void HomePage::setNotice(const QString &text) {
    noticeText_->setText(text);
    notice_->setAccessibleName(text);
    // An empty text is how a notice is taken down.
    notice_->setVisible(!text.isEmpty());
}

QString HomePage::noticeText() const {
    // isHidden() asks whether the card itself was hidden, not whether it can be seen, so the text
    // is still reported while the page is off screen or loading.
    return !notice_->isHidden() ? noticeText_->text() : QString();
}

void HomePage::restyleNotice() {
    const hqxthemekit::ThemeContext *c = hqxthemekit::ThemeContext::of(this);
    const double k = c->uiScale();
    const auto &colors = c->theme().color;
    noticeText_->setFont(c->sz(14, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body));
    // The palette is copied, changed in one role and set back, which keeps its other colours.
    QPalette p = noticeText_->palette();
    p.setColor(QPalette::WindowText, colors.textColor());
    noticeText_->setPalette(p);
    // The side is rounded to whole pixels: at a scale of 1.25, 22.5 becomes 23.
    const int icon = qRound(18 * k);
    noticeIcon_->setPixmap(designsystem::SystemIcons::pixmap(
        QStringLiteral("exclamationmark.circle"), icon, colors.accentColor(), devicePixelRatioF()));
    notice_->layout()->setSpacing(qRound(10 * k));
}

void HomePage::setUpdater(kqprogress::AppUpdater *updater) {
    // The first updater given is kept; null and later calls are ignored, so the signal is
    // connected only once.
    if (!updater || updater_)
        return;
    updater_ = updater;
    connect(updater, &kqprogress::AppUpdater::stateChanged, this, &HomePage::followUpdater);
    // The updater may already be past its first state, so the card is brought up to date without
    // waiting for a signal. updater_ must be set by now, as followUpdater() reads it unchecked.
    followUpdater();
}

void HomePage::followUpdater() {
    using Kind = kqprogress::AppUpdater::State::Kind;
    const Kind kind = updater_->state().kind;
    // The card stays up from the offer through to installation, and on failure; every other state
    // hides it.
    const bool shown = kind == Kind::available || kind == Kind::downloading ||
                       kind == Kind::verifying || kind == Kind::installing || kind == Kind::failed;
    // Made the first time it shows: most runs never need it.
    if (shown && !updateCard_) {
        auto *card = new hqxthemekit::ThemedCard(std::nullopt, false);
        card->setObjectName(QStringLiteral("updateCard"));
        auto *box = new QVBoxLayout(card);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(new settings::UpdateControl(updater_, true, card));
        updateCard_ = card;
        view_->setUpdateCard(card);
    }
    // Once made, the card is only shown or hidden, so a later update reuses the same control.
    // Before that there is nothing to hide.
    if (updateCard_)
        updateCard_->setVisible(shown);
}

} // namespace home
