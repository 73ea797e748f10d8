#include "Program/Shell/RootView.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Views/Page.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/Localization.h"
#include "Program/Shell/MainView.h"
#include "Program/Shell/PageRegistry.h"
#include "Program/Shell/SheetHost.h"

namespace shell {

using app::Screen;

std::string screenIdentity(const Screen &screen, long long reviewSessionID) {
    switch (screen.kind) {
    case Screen::Kind::typing:
        return "typing:" + std::string(screen.skill.rawValue()) + ":" + screen.unit + ":" +
               std::to_string(screen.unit == "review" ? reviewSessionID : 0);
    case Screen::Kind::speaking:
        return "speaking:" + screen.unit;
    case Screen::Kind::result:
        return "result:" + std::string(screen.skill.rawValue()) + ":" + screen.unit;
    case Screen::Kind::placement:
        return "placement:" + std::to_string(screen.wpm) + ":" + std::to_string(screen.acc);
    case Screen::Kind::welcome:
        return "welcome";
    case Screen::Kind::trial:
        return "trial";
    case Screen::Kind::main:
        return "main";
    case Screen::Kind::race:
        return "race";
    }
    return {};
}

RootView::RootView(ShellContext &context, QWidget *parent)
    : QWidget(parent), context_(context),
      background_(new hqxthemekit::ThemedBackgroundLayer(context.theme, true, this)),
      pageLayout_(new QVBoxLayout(background_)),
      loading_(new hqxthemekit::ThemedCard(24, false, this)), loadingLabel_(new QLabel(loading_)) {
    setObjectName(QStringLiteral("RootView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(background_);
    pageLayout_->setContentsMargins(0, 0, 0, 0);

    auto *loadingColumn = new QVBoxLayout(loading_);
    auto *spinner = new QProgressBar(loading_);
    spinner->setRange(0, 0); // busy
    spinner->setTextVisible(false);
    loadingColumn->addWidget(spinner);
    loadingColumn->addWidget(loadingLabel_, 0, Qt::AlignHCenter);
    hqxthemekit::sz(loadingLabel_, 13, QFont::Normal); // grows with the interface size
    loading_->setObjectName(QStringLiteral("LoadingCard"));
    loading_->hide();

    app::AppCoordinator *app = context_.app.get();
    connect(app, &app::AppCoordinator::screenChanged, this, &RootView::follow);
    connect(app, &app::AppCoordinator::reviewSessionIDChanged, this, &RootView::follow);
    connect(app, &app::AppCoordinator::loadingUnitChanged, this, &RootView::followLoading);
    connect(app, &app::AppCoordinator::waitingForKeyringChanged, this, &RootView::followLoading);
    connect(app, &app::AppCoordinator::savingRoundChanged, this, &RootView::followLoading);
    sheets_ = new SheetHost(context_, this, this);
    follow();
    followLoading();
}

RootView::~RootView() {
    if (auto *p = dynamic_cast<appviews::Page *>(page_.data()))
        p->deactivate();
}

QWidget *RootView::loadingCard() const {
    return loading_;
}

void RootView::follow() {
    const app::AppCoordinator &app = *context_.app;
    std::string identity = screenIdentity(app.screen(), app.reviewSessionID());
    if (page_ && identity == identity_)
        return;
    if (page_) {
        if (auto *p = dynamic_cast<appviews::Page *>(page_.data()))
            p->deactivate();
        pageLayout_->removeWidget(page_);
        page_->hide();
        page_->deleteLater();
    }
    identity_ = std::move(identity);
    page_ = makeScreen(context_, app.screen());
    page_->setParent(background_);
    pageLayout_->addWidget(page_);
    page_->show();
    loading_->raise();
    if (auto *p = dynamic_cast<appviews::Page *>(page_.data()))
        p->activate();
    focusPage();
    emit pageChanged();
}

void RootView::followLoading() {
    // A unit whose pack may be among the downloaded ones waits for the keyring's answer.
    const bool saving = context_.app->savingRound();
    loadingLabel_->setText(QString::fromStdString(
        saving ? l10n::tr("Đang lưu kết quả…")
        : context_.app->waitingForKeyring()
            ? l10n::tr("Đang chờ kho khoá của máy mở khoá để đọc bài đã tải về…")
            : l10n::tr("Đang tải bài…")));
    loadingLabel_->setAccessibleName(loadingLabel_->text());
    loading_->setVisible(saving || context_.app->loadingUnit().has_value());
    placeLoading();
    loading_->raise();
}

QDialog *RootView::sheet() const {
    return sheets_->sheet();
}

void RootView::placeLoading() {
    const QSize hint = loading_->sizeHint().expandedTo(QSize(220, 0));
    loading_->setGeometry(
        QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
}

void RootView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The focus given before this view was in its window went with the window it was in then.
    focusPage();
}

void RootView::focusPage() {
    // The keys a page promises (its Enter) work at once: the main screen's go to its pane, not to
    // the sidebar; another screen keeps the focus it gave itself (the lesson's pad), also while
    // its window waits to be activated again after a sheet's window closed.
    if (auto *main = qobject_cast<MainView *>(page_.data()))
        main->focusPane();
    else if (page_ && !page_->isAncestorOf(keyboardHolder(this)))
        page_->setFocus(Qt::OtherFocusReason);
}

bool RootView::event(QEvent *event) {
    // The window is active again (a sheet's window closed, the learner came back): the keyboard
    // goes to the page once more if it was left nowhere in it.
    if (event->type() == QEvent::WindowActivate && page_) {
        QWidget *holder = keyboardHolder(this);
        if (!holder || !holder->isVisible() || !page_->isAncestorOf(holder))
            focusPage();
    }
    return QWidget::event(event);
}

void RootView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeLoading();
}

} // namespace shell
