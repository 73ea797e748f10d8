/*
 * Shows a race room on a large screen and follows it as a viewer. open and openFrom reuse the live
 * window of an equal key or make one; showing it joins the room, and from then on the model's
 * stateChanged and errorChanged signals lead to refresh, which picks the page and fills it from
 * the current state. Two nested stacks hold the pages: the outer for progress, error and room, the
 * inner for the race phases. resizeEvent derives the scale of the whole window from its width.
 * Closing the window closes the connection.
 */
#include "Features/Compete/ProjectorWindow.h"

#include "App/Compete/RoomModel.h"
#include "App/Coordinator/AppCoordinator.h"
#include "Features/Compete/PlayerChips.h"
#include "Features/Compete/QRCode.h"
#include "Features/Compete/RaceBoards.h"
#include "Features/Compete/RaceTimers.h"
#include "Features/Compete/RaceViewModels.h"
#include "Features/Compete/ThemedLabel.h"
#include "HQXThemeKit/ThemeContext.h"
#include "KQCompete/RoomAPI.h"
#include "Localization/QtText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <vector>

namespace features::compete {

using hqxthemekit::ThemeColorTokens;
using hqxthemekit::ThemeFontDesign;
using hqxthemekit::ThemeFontRole;
using l10n::qtr;
using Phase = kqcompete::RoomState::Phase;

// The QR code on its white card: 220 × s square, 8 × s margins, corners of 12 × s; modules kept
// sharp.
class QRView : public QWidget {
public:
    explicit QRView(QWidget *parent = nullptr) : QWidget(parent) {}
    void setImage(std::optional<QImage> image) {
        image_ = std::move(image);
        update();
    }
    const std::optional<QImage> &image() const { return image_; }
    void setScale(double s) {
        s_ = s;
        // 220 for the code plus 8 on either side: 236 at scale 1, 354 at 1.5.
        setFixedSize(int((220 + 16) * s), int((220 + 16) * s));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!image_)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(rect(), 12 * s_, 12 * s_);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRectF(8 * s_, 8 * s_, 220 * s_, 220 * s_), *image_);
    }

private:
    std::optional<QImage> image_;
    double s_ = 1;
};

namespace {

// The registry behind find and openCount. It holds weak pointers and owns nothing; each access
// first drops those whose window has been deleted, so callers meet live windows only.
std::vector<QPointer<ProjectorWindow>> &windows() {
    static std::vector<QPointer<ProjectorWindow>> open;
    std::erase_if(open, [](const auto &w) { return w.isNull(); });
    return open;
}

} // namespace

ProjectorWindow *ProjectorWindow::find(const ProjectorKey &key) {
    for (const auto &w : windows())
        if (w->key() == key)
            return w;
    return nullptr;
}

int ProjectorWindow::openCount() {
    return int(windows().size());
}

ProjectorWindow *ProjectorWindow::open(const std::shared_ptr<app::AppCoordinator> &app,
                                       const ProjectorKey &key,
                                       std::optional<hqxthemekit::AppThemeDefinition> theme) {
    // openFrom calls back with a theme set, so this goes one level deep. With no focus widget the
    // default context's theme is used.
    if (!theme)
        return openFrom(app, key, QApplication::focusWidget());
    // An open window keeps its own theme; the one passed here is ignored.
    if (ProjectorWindow *w = find(key)) {
        w->show();
        w->raise();
        w->activateWindow();
        return w;
    }
    auto *w = new ProjectorWindow(app, key, *theme);
    // The window deletes itself on closing; the registry's pointer then turns null.
    w->setAttribute(Qt::WA_DeleteOnClose);
    windows().push_back(w);
    w->show();
    return w;
}

ProjectorWindow *ProjectorWindow::openFrom(const std::shared_ptr<app::AppCoordinator> &app,
                                           const ProjectorKey &key, const QWidget *opener) {
    hqxthemekit::ThemeContext *source = opener ? hqxthemekit::ThemeContext::of(opener)
                                               : hqxthemekit::ThemeContext::defaultContext();
    // Asked before open, which registers the window. Only a new window is tied to the source:
    // following again on each opening would add another connection, and a window opened with a
    // fixed theme would lose it.
    const bool made = !find(key);
    ProjectorWindow *w = open(app, key, source->theme());
    if (made)
        w->followTheme(source);
    return w;
}

void ProjectorWindow::followTheme(hqxthemekit::ThemeContext *source) {
    // With this as the receiver, the connection ends with the window, and the lambda runs only on
    // a signal from source, so the captured pointer is alive when used.
    connect(source, &hqxthemekit::ThemeContext::changed, this,
            [this, source] { setTheme(source->theme()); });
    setTheme(source->theme());
}

void ProjectorWindow::setTheme(const hqxthemekit::AppThemeDefinition &theme) {
    context_->setTheme(theme);
    setPalette(hqxthemekit::themePalette(theme, palette()));
    update();
}

// Builds every page up front, so refresh only switches between them and fills them in. No room is
// joined here: that waits for showEvent.
ProjectorWindow::ProjectorWindow(std::shared_ptr<app::AppCoordinator> app, ProjectorKey key,
                                 const hqxthemekit::AppThemeDefinition &theme, QWidget *parent)
    : QWidget(parent, Qt::Window), app_(std::move(app)), key_(std::move(key)),
      context_(new hqxthemekit::ThemeContext(this)) {
    setWindowTitle(qtr("Màn chiếu"));
    setMinimumSize(800, 500);
    // Ctrl+W closes it, as it closes any document window of the desktop.
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    context_->attach(this);
    setTheme(theme);

    column_ = new QVBoxLayout(this);
    pages_ = new QStackedWidget;
    column_->addWidget(pages_, 1);

    progressPage_ = new QWidget;
    {
        auto *v = new QVBoxLayout(progressPage_);
        auto *busy = new QProgressBar;
        // An empty range makes the bar a busy indicator without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setMaximumWidth(240);
        v->addStretch();
        v->addWidget(busy, 0, Qt::AlignHCenter);
        v->addStretch();
    }
    pages_->addWidget(progressPage_);

    errorPage_ = new QWidget;
    {
        auto *v = new QVBoxLayout(errorPage_);
        v->addStretch();
        auto *t = centredLabel(20, QFont::DemiBold, &ThemeColorTokens::textColor, std::nullopt,
                               ThemeFontRole::title);
        t->setText(qtr("Không mở được màn chiếu"));
        v->addWidget(t);
        errorText_ = centredLabel(14, QFont::Normal, &ThemeColorTokens::textSecondaryColor);
        v->addWidget(errorText_);
        v->addStretch();
    }
    pages_->addWidget(errorPage_);

    roomPage_ = new QWidget;
    auto *rv = new QVBoxLayout(roomPage_);
    rv->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    title_ = centredLabel(30, QFont::Bold, &ThemeColorTokens::textColor, std::nullopt,
                          ThemeFontRole::title);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    code_ =
        centredLabel(30, QFont::Bold, &ThemeColorTokens::textColor, ThemeFontDesign::monospaced);
    code_->setWordWrap(false);
    header->addWidget(title_, 1);
    header->addWidget(code_);
    rv->addLayout(header);
    // The header with title and code stays above this inner stack, so it is shared by all phases.
    phases_ = new QStackedWidget;
    rv->addWidget(phases_, 1);
    pages_->addWidget(roomPage_);

    lobby_ = new QWidget;
    {
        auto *v = new QVBoxLayout(lobby_);
        v->setContentsMargins(0, 0, 0, 0);
        auto *join = new QHBoxLayout;
        join->addStretch();
        auto *codeColumn = new QVBoxLayout;
        auto *hint = centredLabel(26, QFont::Normal, &ThemeColorTokens::textSecondaryColor);
        hint->setText(qtr("Mở Quenwick Grove › Thi đấu, nhập mã"));
        codeColumn->addWidget(hint);
        lobbyCode_ = centredLabel(120, QFont::Bold, &ThemeColorTokens::textColor,
                                  ThemeFontDesign::monospaced);
        lobbyCode_->setWordWrap(false);
        codeColumn->addWidget(lobbyCode_);
        join->addLayout(codeColumn);
        // A widget of its own, so that refresh can hide the code and its caption together.
        qrColumn_ = new QWidget;
        auto *qv = new QVBoxLayout(qrColumn_);
        qr_ = new QRView;
        qv->addWidget(qr_, 0, Qt::AlignHCenter);
        auto *scan = centredLabel(16, QFont::Normal, &ThemeColorTokens::textSecondaryColor);
        scan->setText(qtr("Hoặc quét để vào từ trình duyệt"));
        qv->addWidget(scan);
        join->addWidget(qrColumn_);
        join->addStretch();
        v->addLayout(join);
        chips_ = new PlayerChips;
        v->addWidget(chips_);
        v->addStretch();
    }
    phases_->addWidget(lobby_);

    countdownPage_ = new QWidget;
    {
        auto *v = new QVBoxLayout(countdownPage_);
        // No room exists yet; showEvent hands it to this timer and the two below.
        countdown_ = new Countdown(nullptr, 0, 200, {});
        v->addWidget(countdown_, 1);
    }
    phases_->addWidget(countdownPage_);

    run_ = new QWidget;
    {
        auto *v = new QVBoxLayout(run_);
        v->setContentsMargins(0, 0, 0, 0);
        runProgress_ = centredLabel(22, QFont::Normal, &ThemeColorTokens::textSecondaryColor);
        v->addWidget(runProgress_);
        runChunk_ = centredLabel(56, QFont::Medium, &ThemeColorTokens::textColor,
                                 ThemeFontDesign::monospaced);
        v->addWidget(runChunk_);
        runTimeBar_ = new TimeBar(nullptr, 0, 15000);
        v->addWidget(runTimeBar_);
        runRanking_ = new Ranking(true);
        v->addWidget(runRanking_);
        v->addStretch();
    }
    phases_->addWidget(run_);

    between_ = new QWidget;
    {
        auto *v = new QVBoxLayout(between_);
        v->setContentsMargins(0, 0, 0, 0);
        betweenRanking_ = new Ranking(false);
        v->addWidget(betweenRanking_);
        betweenCountdown_ = new Countdown(nullptr, 0, 26, qtr("Cụm kế sau "));
        v->addWidget(betweenCountdown_);
        v->addStretch();
    }
    phases_->addWidget(between_);

    podiumPage_ = new QWidget;
    {
        auto *v = new QVBoxLayout(podiumPage_);
        v->setContentsMargins(0, 0, 0, 0);
        podium_ = new Podium;
        v->addWidget(podium_);
        podiumRanking_ = new Ranking(false);
        v->addWidget(podiumRanking_);
        v->addStretch();
    }
    phases_->addWidget(podiumPage_);

    resize(1100, 700);
    // With no room yet, this puts up the progress page.
    refresh();
}

ProjectorWindow::~ProjectorWindow() {
    // Covers a window destroyed without being closed. After an ordinary close this is the second
    // call of leave, so closing the client twice must stay harmless.
    leave();
}

RoomModel *ProjectorWindow::room() const {
    return room_;
}

// The ranking of the phase on screen; in the lobby and countdown, which have none, the podium's is
// returned.
const Ranking *ProjectorWindow::ranking() const {
    QWidget *w = phases_->currentWidget();
    return w == run_ ? runRanking_ : w == between_ ? betweenRanking_ : podiumRanking_;
}

QImage ProjectorWindow::qrImage() const {
    return qr_->image() ? *qr_->image() : QImage();
}

// Tests the outer stack first, since the inner one keeps its current page while progress or error
// covers it.
QString ProjectorWindow::page() const {
    if (pages_->currentWidget() == progressPage_)
        return QStringLiteral("progress");
    if (pages_->currentWidget() == errorPage_)
        return QStringLiteral("error");
    QWidget *w = phases_->currentWidget();
    return w == lobby_           ? QStringLiteral("lobby")
           : w == countdownPage_ ? QStringLiteral("countdown")
           : w == run_           ? QStringLiteral("run")
           : w == between_       ? QStringLiteral("between")
                                 : QStringLiteral("podium");
}

void ProjectorWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Show events also come when a minimised window is restored; a connection still open is then
    // kept rather than joined twice.
    if (room_ && !room_->client().isClosed())
        return;
    // A new viewer connection each time the window comes on screen.
    if (room_)
        room_->deleteLater();
    // The old model goes through deleteLater, so it may outlive this line; refresh reads room_,
    // which by then points at the new one.
    room_ = app_->joinRoom(key_.code, key_.password, true, this);
    connect(room_, &RoomModel::stateChanged, this, &ProjectorWindow::refresh);
    connect(room_, &RoomModel::errorChanged, this, &ProjectorWindow::refresh);
    for (RaceTimerWidget *t :
         std::initializer_list<RaceTimerWidget *>{countdown_, runTimeBar_, betweenCountdown_})
        t->setRoom(room_);
    // Shows what the new model already has, or the progress page instead of whatever the last
    // connection left on screen.
    refresh();
}

void ProjectorWindow::closeEvent(QCloseEvent *event) {
    leave();
    QWidget::closeEvent(event);
}

void ProjectorWindow::leave() {
    // room_ is a QPointer, so it is null before the first show and after the model has been
    // deleted.
    if (room_)
        room_->client().close();
}

void ProjectorWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Everything follows the scale: at 1.5 the margins are 60 and the spacing 36, and the themed
    // children get it through the context. The QR view draws outside the theme and needs it passed
    // separately.
    scale_ = projectorScale(width());
    context_->setUiScale(scale_);
    const int m = int(40 * scale_);
    column_->setContentsMargins(m, m, m, m);
    column_->setSpacing(int(24 * scale_));
    qr_->setScale(scale_);
}

void ProjectorWindow::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), context_->theme().color.bgColor());
}

void ProjectorWindow::refresh() {
    // Neither a state nor an error: still connecting. A state wins over an error, so an error that
    // comes while the model holds a state leaves the room page up.
    if (!room_ || (!room_->state() && !room_->error())) {
        pages_->setCurrentWidget(progressPage_);
        return;
    }
    if (!room_->state()) {
        errorText_->showText(*room_->error());
        pages_->setCurrentWidget(errorPage_);
        return;
    }
    const kqcompete::RoomState &state = *room_->state();
    pages_->setCurrentWidget(roomPage_);
    title_->showText(QString::fromStdString(state.title));
    code_->showText(qtr("Mã %@", {room_->code().toStdString()}));
    // Passed where a learner's own pid is expected: the projector only watches, so no chip is set
    // in bold.
    const std::optional<std::string> nobody;
    switch (state.phase) {
    case Phase::lobby: {
        lobbyCode_->showText(room_->code());
        // Made afresh for every lobby state; the password travels in the link only.
        auto image = QRCode::image(app_->roomAPI().joinURL(key_.code, key_.password));
        // No image, as when the encoder fails, hides the caption too; the code beside it still
        // lets learners join.
        qrColumn_->setVisible(image.has_value());
        qr_->setImage(std::move(image));
        chips_->setPlayers(state.players, nobody);
        phases_->setCurrentWidget(lobby_);
        break;
    }
    case Phase::countdown:
        countdown_->setEnd(state.endsAt);
        phases_->setCurrentWidget(countdownPage_);
        break;
    case Phase::run:
        // i counts from 0: with i = 0 and n = 10 the line reads 1/10.
        runProgress_->showText(qtr("Cụm %lld/%lld", {state.i + 1, state.n}));
        runChunk_->showText(state.text ? QString::fromStdString(*state.text) : QString());
        runTimeBar_->setEnd(state.endsAt);
        // The budget depends on the chunk's text, so the bar's total is set anew with each run
        // state.
        runTimeBar_->setTotal(chunkBudgetMs(state.text));
        runRanking_->setState(state, nobody);
        phases_->setCurrentWidget(run_);
        break;
    case Phase::between:
        betweenRanking_->setState(state, nobody);
        betweenCountdown_->setEnd(state.endsAt);
        phases_->setCurrentWidget(between_);
        break;
    case Phase::podium:
        // The podium takes the players already in ranked order, while the ranking below it takes
        // the whole state.
        podium_->setPlayers(state.ranked());
        podiumRanking_->setState(state, nobody);
        phases_->setCurrentWidget(podiumPage_);
        break;
    }
}

} // namespace features::compete
