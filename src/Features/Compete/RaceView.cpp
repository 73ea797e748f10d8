/*
 * Shows a race room as a stack of pages, chosen by the room's error, state and phase, and hands
 * typed keys to the room. The pages are built once, before any room is known; bind then points the
 * timers at the coordinator's current room and connects its signals, and refresh rereads the room
 * and fills the page that fits. The start and lobby buttons just send a message: the page turns
 * when the room's state does. The buttons refuse keyboard focus, so that typing stays with this
 * widget.
 */
#include "Features/Compete/RaceView.h"

#include "App/Compete/RoomModel.h"
#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/BigButton.h"
#include "DesignSystem/KeyboardRegion.h"
#include "DesignSystem/ThemedText.h"
#include "Features/Compete/ChunkLine.h"
#include "Features/Compete/PhaseColumn.h"
#include "Features/Compete/PlayerChips.h"
#include "Features/Compete/ProjectorWindow.h"
#include "Features/Compete/RaceBoards.h"
#include "Features/Compete/RaceTimers.h"
#include "Features/Compete/RaceViewModels.h"
#include "Features/Compete/ThemedLabel.h"
#include "HQXThemeKit/ThemeContext.h"
#include "KQTyping/UnicodeText.h"
#include "Localization/QtText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace features::compete {

using hqxthemekit::ThemeColorTokens;
using hqxthemekit::ThemeFontDesign;
using hqxthemekit::ThemeFontRole;
using l10n::qtr;
using Phase = kqcompete::RoomState::Phase;

namespace {

// A 1-point rule in the border colour.
QWidget *rule(Qt::Orientation orientation) {
    auto *line = new QWidget;
    // A plain child widget paints no background of its own; without this the border colour set
    // below would not show.
    line->setAutoFillBackground(true);
    auto *tracker =
        new hqxthemekit::ThemeContextTracker(line, [line](hqxthemekit::ThemeContext *c) {
            QPalette p = line->palette();
            p.setColor(QPalette::Window, c->theme().color.borderColor());
            line->setPalette(p);
        });
    Q_UNUSED(tracker);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

// A title over a text, centred: what stands where there is nothing else to show.
QWidget *placeholder(const QString &title, ThemedLabel **text = nullptr) {
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->addStretch();
    auto *t = centredLabel(20, QFont::DemiBold, &ThemeColorTokens::textColor, std::nullopt,
                           ThemeFontRole::title);
    t->setText(title);
    v->addWidget(t);
    auto *body = centredLabel(14, QFont::Normal, &ThemeColorTokens::textSecondaryColor);
    v->addWidget(body);
    v->addStretch();
    // The error page keeps this label to write its message later. The page for no room passes
    // nothing, and its text stays empty.
    if (text)
        *text = body;
    return box;
}

// Asks whether the widget would show if its parent did. Plain isVisible() is false for everything
// on a page that is not current, so a request to hide a widget there would be taken as done, and
// the widget would turn up with its page.
void setShown(QWidget *w, bool shown) {
    if (w->isVisibleTo(w->parentWidget()) != shown)
        w->setVisible(shown);
}

} // namespace

// The fallback speaker is read through the member app_, as the parameter has been moved from by
// then. This relies on app_ being declared before speaker_ in the class.
RaceView::RaceView(std::shared_ptr<app::AppCoordinator> app,
                   std::shared_ptr<appservices::Speaker> speaker,
                   std::shared_ptr<foundation::Scheduler> scheduler, QWidget *parent)
    : QWidget(parent), app_(std::move(app)),
      speaker_(speaker ? std::move(speaker) : app_->speaker()), scheduler_(std::move(scheduler)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false); // the room takes characters as typed
    setAccessibleName(qtr("Thi đấu"));
    // Every key types into the room: F6 takes the keyboard to the buttons.
    new designsystem::KeyboardRegion(this, [this]() -> QWidget * { return this; });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    top_ = new QStackedWidget;
    outer->addWidget(top_);

    none_ = placeholder(qtr("Chưa vào phòng nào"));
    top_->addWidget(none_);

    main_ = new QWidget;
    auto *mainLayout = new QVBoxLayout(main_);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    // The header sits outside the inner stack, so title, code and its two buttons stay while the
    // pages below change.
    auto *header = new QWidget;
    header->setAutoFillBackground(true);
    new hqxthemekit::ThemeContextTracker(header, [header](hqxthemekit::ThemeContext *c) {
        QColor surface = c->theme().color.surfaceColor();
        surface.setAlphaF(0.72f);
        QPalette p = header->palette();
        p.setColor(QPalette::Window, surface);
        header->setPalette(p);
    });
    auto *h = new QHBoxLayout(header);
    headerLayout_ = h;
    title_ = new designsystem::IconLabel(
        QStringLiteral("flag.checkered"), qtr("Phòng thi"),
        {16, QFont::DemiBold, ThemeFontRole::body, designsystem::Token::text});
    title_->setObjectName(QStringLiteral("roomTitle"));
    // As wide as its text: the code follows it, the free width goes to the stretch.
    title_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    title_->label()->setWordWrap(false);
    code_ = centredLabel(15, QFont::DemiBold, &ThemeColorTokens::textSecondaryColor,
                         ThemeFontDesign::monospaced);
    code_->setWordWrap(false);
    projector_ = new QPushButton(qtr("Mở màn chiếu"));
    projector_->setFlat(true);
    projector_->setFocusPolicy(Qt::NoFocus);
    hqxthemekit::sz(projector_, 12, QFont::Normal);
    auto *leave = new QPushButton(qtr("Rời phòng"));
    leave->setFlat(true);
    leave->setFocusPolicy(Qt::NoFocus);
    hqxthemekit::sz(leave, 12, QFont::Normal);
    h->addWidget(title_);
    h->addWidget(code_);
    h->addStretch();
    h->addWidget(projector_);
    h->addWidget(leave);
    mainLayout->addWidget(header);
    mainLayout->addWidget(rule(Qt::Horizontal));
    content_ = new QStackedWidget;
    mainLayout->addWidget(content_, 1);
    top_->addWidget(main_);

    errorPage_ = new QWidget;
    {
        auto *v = new QVBoxLayout(errorPage_);
        errorLayout_ = v;
        v->addStretch();
        errorBox_ = placeholder(qtr("Không vào được phòng"), &errorText_);
        v->addWidget(errorBox_);
        auto *back = new designsystem::BigButton(qtr("Về Thi đấu"), true);
        back->setFocusPolicy(Qt::NoFocus);
        connect(back, &QAbstractButton::clicked, this, [this] { app_->leaveRoom(); });
        v->addWidget(back, 0, Qt::AlignHCenter);
        v->addStretch();
    }
    content_->addWidget(errorPage_);

    connectingPage_ = new QWidget;
    {
        auto *v = new QVBoxLayout(connectingPage_);
        connectingLayout_ = v;
        v->addStretch();
        busy_ = new QProgressBar;
        // An empty range makes Qt show a busy indicator instead of a percentage.
        busy_->setRange(0, 0);
        busy_->setTextVisible(false);
        v->addWidget(busy_, 0, Qt::AlignHCenter);
        connectingText_ = centredLabel(15, QFont::Normal, &ThemeColorTokens::textSecondaryColor);
        v->addWidget(connectingText_);
        v->addStretch();
    }
    content_->addWidget(connectingPage_);

    lobbyPage_ = buildLobby();
    content_->addWidget(lobbyPage_);
    countdownPage_ = new QWidget;
    {
        auto *v = new QVBoxLayout(countdownPage_);
        // No room and a deadline of 0 are starting values: bind supplies the clock, and refresh
        // the deadline before the page is shown.
        countdown_ = new Countdown(nullptr, 0, 160, {}, scheduler_);
        v->addWidget(countdown_, 1);
    }
    content_->addWidget(countdownPage_);
    runPage_ = buildRun();
    content_->addWidget(runPage_);
    betweenPage_ = buildBetween();
    content_->addWidget(betweenPage_);
    podiumPage_ = buildPodium();
    content_->addWidget(podiumPage_);

    connect(projector_, &QPushButton::clicked, this, &RaceView::openProjector);
    connect(leave, &QPushButton::clicked, this, [this] { app_->leaveRoom(); });
    connect(app_.get(), &app::AppCoordinator::roomChanged, this, &RaceView::bind);
    // The account decides whether the podium page shows its note about signing in.
    connect(app_.get(), &app::AppCoordinator::accountChanged, this, &RaceView::refresh);
    // The callback reaches into the layouts of several pages, so the tracker has to come after
    // they are built.
    new hqxthemekit::ThemeContextTracker(
        this, [this](hqxthemekit::ThemeContext *c) { applyScale(c->uiScale()); });
    // Takes up a room that may already be there; the signal tells of later changes alone.
    bind();
}

// Sets the lengths that do not scale by themselves, each rounded to whole pixels. At a scale of
// 1.25, 14 points are 17.5 and become 18.
void RaceView::applyScale(double k) {
    const auto pt = [k](double points) { return int(std::lround(points * k)); };
    headerLayout_->setContentsMargins(pt(14), pt(14), pt(14), pt(14));
    headerLayout_->setSpacing(pt(16));
    errorLayout_->setSpacing(pt(16));
    errorBox_->setFixedHeight(pt(160));
    connectingLayout_->setSpacing(pt(12));
    busy_->setMaximumWidth(pt(200));
    // The ranking's 320 points plus both side margins. Each part is rounded as the margins and the
    // ranking's own width hint are, so the inner width matches that hint: at 1.25 it is 400 + 2 ×
    // 20 = 440.
    runRight_->setFixedWidth(pt(320) + 2 * pt(16));
    runRight_->layout()->setContentsMargins(pt(16), pt(16), pt(16), pt(16));
    betweenRanking_->setMaximumWidth(pt(560));
    podiumRanking_->setMaximumWidth(pt(560));
    podiumHostRow_->layout()->setSpacing(pt(14));
}

QWidget *RaceView::buildLobby() {
    // The start button (or the note for the others) stays in view; the players scroll.
    lobbyColumn_ = new PhaseColumn(30, 22, PhaseColumn::Align::centre);
    auto *title = centredLabel(30, QFont::Bold, &ThemeColorTokens::textColor, std::nullopt,
                               ThemeFontRole::title);
    title->setText(qtr("Sảnh chờ"));
    lobbyColumn_->addMiddle(title);
    auto *codeCaption = centredLabel(14, QFont::Normal, &ThemeColorTokens::textSecondaryColor);
    codeCaption->setText(qtr("Mã phòng"));
    lobbyColumn_->addMiddle(codeCaption);
    lobbyCode_ =
        centredLabel(64, QFont::Bold, &ThemeColorTokens::textColor, ThemeFontDesign::monospaced);
    lobbyColumn_->addMiddle(lobbyCode_);
    lobbyCount_ = centredLabel(15, QFont::Normal, &ThemeColorTokens::textSecondaryColor);
    lobbyColumn_->addMiddle(lobbyCount_);
    lobbyChips_ = new PlayerChips;
    lobbyColumn_->addMiddle(lobbyChips_);
    // Shown to the host, with the waiting note below standing in its place for the others; refresh
    // switches the two.
    startButton_ = new designsystem::BigButton(qtr("Bắt đầu (Enter)"), true);
    startButton_->setFocusPolicy(Qt::NoFocus);
    connect(startButton_, &QAbstractButton::clicked, this, &RaceView::sendStart);
    lobbyColumn_->addBelow(startButton_, Qt::AlignHCenter);
    lobbyWaiting_ = centredLabel(17, QFont::Normal, &ThemeColorTokens::textSecondaryColor);
    lobbyWaiting_->setText(qtr("Chờ chủ phòng bắt đầu…"));
    lobbyColumn_->addBelow(lobbyWaiting_);
    return lobbyColumn_;
}

QWidget *RaceView::buildRun() {
    auto *page = new QWidget;
    auto *h = new QHBoxLayout(page);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    // The chunk scrolls under the time bar where it is taller than the room, its line to type
    // kept in view.
    runColumn_ = new PhaseColumn(30, 24, PhaseColumn::Align::top);
    runProgress_ = centredLabel(15, QFont::Normal, &ThemeColorTokens::textSecondaryColor);
    runColumn_->addAbove(runProgress_);
    // The total of 15000 is a starting value; refresh sets the chunk's own budget before this page
    // is shown.
    runTimeBar_ = new TimeBar(nullptr, 0, 15000, scheduler_);
    runColumn_->addAbove(runTimeBar_);
    runChunk_ = new ChunkLine(48);
    runColumn_->addMiddle(runChunk_);
    runDone_ = centredLabel(17, QFont::Normal, &ThemeColorTokens::positiveColor);
    runDone_->setText(QStringLiteral("✓ ") + qtr("Xong cụm này. Chờ người khác…"));
    runColumn_->addMiddle(runDone_);
    // Takes the place of the typed line for those who are not playing: they see the bare text,
    // without cells or cursor.
    runWatching_ = centredLabel(40, QFont::Medium, &ThemeColorTokens::textSecondaryColor,
                                ThemeFontDesign::monospaced);
    runColumn_->addMiddle(runWatching_);
    runLate_ = centredLabel(16, QFont::Normal, &ThemeColorTokens::textSecondaryColor);
    runLate_->setText(qtr("Bạn vào giữa ván. Ván sau bạn sẽ được thi."));
    runColumn_->addMiddle(runLate_);
    // Asked for the rectangle that scrolling must not hide. The cursor's line is in the chunk's
    // own coordinates and is shifted by the chunk's position. An empty rectangle means there is
    // nothing to keep in view, as for someone who only watches.
    runColumn_->setKeptInView([this]() -> QRect {
        if (!runChunk_->isVisibleTo(runColumn_))
            return {};
        const QRect line = runChunk_->cursorLine();
        return line.isValid() ? line.translated(runChunk_->pos()) : QRect();
    });
    h->addWidget(runColumn_, 1);
    h->addWidget(rule(Qt::Vertical));
    runRight_ = new QWidget;
    auto *rv = new QVBoxLayout(runRight_);
    runRanking_ = new Ranking(true);
    rv->addWidget(runRanking_);
    rv->addStretch();
    h->addWidget(runRight_);
    return page;
}

QWidget *RaceView::buildBetween() {
    // The countdown to the next chunk stays in view; the ranking scrolls.
    betweenColumn_ = new PhaseColumn(30, 18, PhaseColumn::Align::centre);
    betweenTitle_ = centredLabel(28, QFont::Bold, &ThemeColorTokens::textColor, std::nullopt,
                                 ThemeFontRole::title);
    betweenColumn_->addMiddle(betweenTitle_);
    betweenText_ = centredLabel(22, QFont::Normal, &ThemeColorTokens::textSecondaryColor,
                                ThemeFontDesign::monospaced);
    betweenColumn_->addMiddle(betweenText_);
    betweenMe_ = centredLabel(20, QFont::DemiBold, &ThemeColorTokens::textColor);
    betweenColumn_->addMiddle(betweenMe_);
    betweenCheat_ = centredLabel(14, QFont::Normal, &ThemeColorTokens::warningColor);
    betweenCheat_->setText(qtr("Tốc độ vượt giới hạn: cụm này 0 điểm."));
    betweenColumn_->addMiddle(betweenCheat_);
    // Not live: the rows show gains instead of progress bars, and applyScale caps the width.
    betweenRanking_ = new Ranking(false);
    betweenColumn_->addMiddle(betweenRanking_, Qt::AlignHCenter);
    betweenCountdown_ = new Countdown(nullptr, 0, 22, qtr("Cụm kế sau "), scheduler_);
    betweenColumn_->addBelow(betweenCountdown_);
    return betweenColumn_;
}

QWidget *RaceView::buildPodium() {
    // The host's buttons (or the note for the others) stay in view; podium and ranking scroll.
    podiumColumn_ = new PhaseColumn(30, 20, PhaseColumn::Align::centre);
    auto *title = centredLabel(32, QFont::Bold, &ThemeColorTokens::textColor, std::nullopt,
                               ThemeFontRole::title);
    title->setText(qtr("Kết quả"));
    podiumColumn_->addMiddle(title);
    podium_ = new Podium;
    podiumColumn_->addMiddle(podium_);
    podiumRanking_ = new Ranking(false);
    podiumColumn_->addMiddle(podiumRanking_, Qt::AlignHCenter);
    // The buttons share one container, so that refresh shows or hides them together, in turn with
    // the waiting note.
    podiumHostRow_ = new QWidget;
    auto *row = new QHBoxLayout(podiumHostRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    auto *again = new designsystem::BigButton(qtr("Chơi lại (Enter)"), true);
    auto *lobby = new designsystem::BigButton(qtr("Về sảnh"), false);
    again->setFocusPolicy(Qt::NoFocus);
    lobby->setFocusPolicy(Qt::NoFocus);
    connect(again, &QAbstractButton::clicked, this, &RaceView::sendStart);
    connect(lobby, &QAbstractButton::clicked, this, &RaceView::sendLobby);
    row->addWidget(again);
    row->addWidget(lobby);
    row->addStretch();
    podiumColumn_->addBelow(podiumHostRow_);
    podiumWaiting_ = centredLabel(15, QFont::Normal, &ThemeColorTokens::textSecondaryColor);
    podiumWaiting_->setText(qtr("Chờ chủ phòng mở ván mới…"));
    podiumColumn_->addBelow(podiumWaiting_);
    podiumSignIn_ = centredLabel(13, QFont::Normal, &ThemeColorTokens::textSecondaryColor);
    podiumSignIn_->setText(qtr("Đăng nhập để điểm của bạn vào bảng xếp hạng tuần."));
    podiumColumn_->addBelow(podiumSignIn_);
    return podiumColumn_;
}

// Moves the view over to the coordinator's current room, which may be none. It runs once from the
// constructor and again at each change of room.
void RaceView::bind() {
    // Comes first, or signals of the room left behind would go on refreshing this view.
    // Disconnecting a handle that was never set does nothing.
    for (auto &c : roomConnections_)
        disconnect(c);
    room_ = app_->room();
    // The timers of the pages follow the room's server clock.
    countdown_->setRoom(room_);
    runTimeBar_->setRoom(room_);
    betweenCountdown_->setRoom(room_);
    if (room_) {
        // One refresh per turn of the event loop, however many values changed.
        const auto schedule = [this] { refreshLater_.schedule(); };
        roomConnections_[0] = connect(room_, &RoomModel::stateChanged, this, schedule);
        roomConnections_[1] = connect(room_, &RoomModel::errorChanged, this, schedule);
        // The typed line follows every key at once.
        roomConnections_[2] = connect(room_, &RoomModel::posChanged, this, &RaceView::refresh);
        roomConnections_[3] = connect(room_, &RoomModel::badChanged, this, &RaceView::refresh);
        roomConnections_[4] = connect(room_, &RoomModel::wrongNowChanged, this, &RaceView::refresh);
    }
    refresh();
}

// False as well when there is no room or the room does not know this player yet.
bool RaceView::isHost() const {
    const auto *me = room_ ? room_->me() : nullptr;
    return me && me->host;
}

// Names the page on show. The podium is what remains when no other page matches, so a new page
// needs its own line here or it would be reported as the podium.
QString RaceView::page() const {
    if (top_->currentWidget() == none_)
        return QStringLiteral("none");
    QWidget *w = content_->currentWidget();
    return w == errorPage_        ? QStringLiteral("error")
           : w == connectingPage_ ? QStringLiteral("connecting")
           : w == lobbyPage_      ? QStringLiteral("lobby")
           : w == countdownPage_  ? QStringLiteral("countdown")
           : w == runPage_        ? QStringLiteral("run")
           : w == betweenPage_    ? QStringLiteral("between")
                                  : QStringLiteral("podium");
}

void RaceView::showPage(QWidget *page) {
    // Besides saving work, this keeps the reader's scroll position when a refresh stays in the
    // same phase.
    if (content_->currentWidget() == page)
        return;
    content_->setCurrentWidget(page);
    // Each phase opens at its top.
    for (PhaseColumn *column : {lobbyColumn_, runColumn_, betweenColumn_, podiumColumn_})
        if (page->isAncestorOf(column) || page == column)
            column->scrollToTop();
}

// Brings the whole view in line with the room. The checks go from the least known to the most: no
// room, an error, no state yet, and then the phase. It reads everything anew, so running it twice
// does no harm.
void RaceView::refresh() {
    // This run already covers what a queued one was booked for.
    refreshLater_.cancel();
    if (!room_) {
        top_->setCurrentWidget(none_);
        return;
    }
    top_->setCurrentWidget(main_);
    const auto &state = room_->state();
    const std::optional<std::string> me = room_->pid().toStdString();
    const QString title = state ? QString::fromStdString(state->title) : qtr("Phòng thi");
    if (title_->label()->text() != title)
        title_->label()->setText(title);
    code_->showText(qtr("Mã ") + room_->code());
    setShown(projector_, isHost());
    // Tested before the state, so the message shows even if a state is still held.
    if (room_->error()) {
        errorText_->showText(*room_->error());
        showPage(errorPage_);
        return;
    }
    if (!state) {
        connectingText_->showText(qtr("Đang vào phòng ") + room_->code() + QStringLiteral("…"));
        showPage(connectingPage_);
        return;
    }
    // Null when this player is not in the room's list. Then host and playing below are false, and
    // the code reads mine only behind one of them.
    const auto *mine = room_->me();
    const bool host = mine && mine->host;
    // The index counts from 0: with i = 2 and n = 10 the line reads 3/10.
    const QString progress = qtr("Cụm %lld/%lld", {state->i + 1, state->n});
    switch (state->phase) {
    case Phase::lobby:
        lobbyCode_->showText(room_->code());
        lobbyCount_->showText(
            qtr("%lld cụm · %lld/25 người", {state->n, std::int64_t(state->players.size())}));
        lobbyChips_->setPlayers(state->players, me);
        setShown(startButton_, host);
        // A room without players has nobody to start for.
        startButton_->setEnabled(!state->players.empty());
        setShown(lobbyWaiting_, !host);
        showPage(lobbyPage_);
        break;
    case Phase::countdown:
        countdown_->setEnd(state->endsAt);
        showPage(countdownPage_);
        break;
    case Phase::run: {
        runProgress_->showText(progress);
        runTimeBar_->setEnd(state->endsAt);
        // The budget depends on the chunk's text, so it is set again with each state, before the
        // bar is shown.
        runTimeBar_->setTotal(chunkBudgetMs(state->text));
        // False both for someone absent from the list and for one who came in during the game;
        // either sees the plain text and the note about joining late.
        const bool playing = mine && mine->playing;
        setShown(runChunk_, playing);
        // Stands below the typed line, which stays visible once the player has finished.
        setShown(runDone_, playing && mine->done);
        setShown(runWatching_, !playing);
        setShown(runLate_, !playing);
        if (playing)
            runChunk_->setCells(
                chunkCells(state->text, room_->pos(), room_->bad(), room_->wrongNow()));
        else
            runWatching_->showText(state->text ? QString::fromStdString(*state->text) : QString());
        runRanking_->setState(*state, me);
        showPage(runPage_);
        // Has to follow both setCells, which moves the cursor, and showPage, which scrolls a newly
        // opened page to its top.
        runColumn_->keepInView();
        break;
    }
    case Phase::between: {
        betweenTitle_->showText(qtr("Xong cụm %lld/%lld", {state->i + 1, state->n}));
        // The text is optional in the state; without one the line is hidden rather than left with
        // the previous chunk's text.
        setShown(betweenText_, state->text.has_value());
        if (state->text)
            betweenText_->showText(QString::fromStdString(*state->text));
        const bool playing = mine && mine->playing;
        setShown(betweenMe_, playing);
        // The note explains a gain of 0, so it is limited to players whose chunk was marked.
        setShown(betweenCheat_, playing && mine->cheat);
        if (playing) {
            QString line = qtr("Bạn: +%lld điểm · tổng %lld", {mine->last, mine->score});
            // A streak is mentioned from 2 on. With last = 120, score = 450 and streak = 3, the
            // line gives +120, the total 450 and then the streak 3; with a streak of 1 it ends at
            // the total.
            if (mine->streak >= 2)
                line += qtr(" · chuỗi ") + QString::number(mine->streak);
            betweenMe_->showText(line);
        }
        betweenRanking_->setState(*state, me);
        // The same deadline field as in the other phases, here counting down to the next chunk.
        betweenCountdown_->setEnd(state->endsAt);
        showPage(betweenPage_);
        break;
    }
    case Phase::podium:
        podium_->setPlayers(state->ranked());
        podiumRanking_->setState(*state, me);
        setShown(podiumHostRow_, host);
        setShown(podiumWaiting_, !host);
        // Independent of the host's row: a host and a guest alike see it while no account is
        // signed in.
        setShown(podiumSignIn_, !app_->account().has_value());
        showPage(podiumPage_);
        break;
    }
}

// The one message serves the first game and a rematch alike. It does not test for the host itself:
// the buttons are shown to the host alone, and keyPressEvent checks before calling.
void RaceView::sendStart() {
    if (room_)
        room_->client().send({{"t", "start"}});
}

void RaceView::sendLobby() {
    if (room_)
        room_->client().send({{"t", "lobby"}});
}

// Hands over the room's code and password, not the room object this view is bound to.
void RaceView::openProjector() {
    if (room_)
        ProjectorWindow::openFrom(app_, {room_->code(), room_->password()}, this);
}

// Key events go to the focused widget, so the focus is taken each time the view appears and typing
// works without a click.
void RaceView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

bool RaceView::event(QEvent *event) {
    // Claim plain characters before menu shortcuts see them; Ctrl+ stays the window's.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // An accepted override reaches keyPressEvent as an ordinary key press instead of setting
        // off a shortcut. Keys that carry no text, such as F6, are left alone, and without a room
        // nothing is claimed.
        if (room_ && !(key->modifiers() & Qt::ControlModifier) && !key->text().isEmpty()) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// Sorts a key in a fixed order: no room, a repeat, the host's Enter, then a character for the
// room. What it ignores, Qt offers to the parent widget.
void RaceView::keyPressEvent(QKeyEvent *event) {
    if (!room_) {
        event->ignore();
        return;
    }
    // Stands before the test for Enter, so holding that key down sends one start and not a series.
    if (event->isAutoRepeat()) {
        event->accept(); // a held key counts once
        return;
    }
    const auto &state = room_->state();
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter starts a game in these two phases and for the host alone; in any other case it goes on
    // to the character test below.
    if (isReturn && isHost() && state &&
        (state->phase == Phase::lobby || state->phase == Phase::podium)) {
        sendStart();
        event->accept();
        return;
    }
    const QString text = event->text();
    // Counts graphemes, not code units, so an accented Vietnamese letter that arrives as a base
    // letter with combining marks still passes as one character. Text of several characters is
    // refused whole.
    if (text.isEmpty() || kqtyping::unicode::graphemes(text.toStdString()).size() != 1 ||
        (event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // The key goes to the room in whatever phase it is; the sound for a wrong one is kept to a
    // running chunk, and needs sounds switched on and a speaker present.
    const bool right = room_->key(text);
    if (!right && state && state->phase == Phase::run && app_->save().prefs.sounds && speaker_)
        speaker_->sfx("wrong");
    event->accept();
}

} // namespace features::compete
