#include "Program/Shell/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/ControlSize.h"
#include "DesignSystem/SystemScale.h"
#include "Features/ForceUpdate/ForceUpdateOverlay.h"
#include "HQXThemeKit/ThemeContext.h"
#include "KQProgress/PlatformName.h"
#include "KQProgress/RemoteConfigService.h"
#include "Localization/Localization.h"
#include "Platform/SecretServiceWaits.h"
#include "Program/Shell/AccountNotice.h"
#include "Program/Shell/BrandLogoMark.h"
#include "Program/Shell/KeyringNotice.h"
#include "Program/Shell/Menus.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "Program/Shell/SaveNotice.h"
#include "Program/Shell/WindowSize.h"

namespace shell {

namespace {

// The save notices, the keyring's and the account's above the root view, all in the scene host's
// theme.
QWidget *pagesUnderNotices(SaveNotice *notice, app::AppCoordinator &app, RootView *root) {
    auto *pages = new QWidget;
    auto *layout = new QVBoxLayout(pages);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(notice);
    layout->addWidget(new KeyringNotice(platform::SecretServiceWaits::shared()));
    layout->addWidget(new AccountNotice(app));
    layout->addWidget(root, 1);
    return pages;
}

} // namespace

MainWindow::MainWindow(ShellContext &context, QuitGuard &guard, QWidget *parent)
    : QMainWindow(parent), context_(context), guard_(guard), root_(nullptr), saveNotice_(nullptr),
      host_(new hqxthemekit::ThemedSceneHost(*context.theme, context.colorScheme, nullptr)),
      menus_(new Menus(context, guard, menuBar(), this)) {
    // The application's style and palette and the host's scale first, then the pages, built in
    // them: each widget is styled once.
    designsystem::ControlSizeStyle::install();
    // The window itself reads the host's look too: alerts and dialogs opened over it.
    host_->context()->attach(this);
    followScale();
    followTheme();
    {
        const hqxthemekit::ThemeContext::Building building(host_->context());
        root_ = new RootView(context);
        saveNotice_ = new SaveNotice(*context.app);
        host_->addContent(pagesUnderNotices(saveNotice_, *context.app, root_));
    }
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QString::fromStdString(l10n::tr("Quenwick Grove")));
    setWindowIcon(brandIcon());
    setCentralWidget(host_);
    fitToScreen(defaultWindowSize());
    openedSize_ = size();
    connect(context_.app.get(), &app::AppCoordinator::saveChanged, this, &MainWindow::followScale);
    // A text size changed in the desktop's settings is picked up when the learner comes back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    followScale();
            });
    connect(host_->context(), &hqxthemekit::ThemeContext::changed, this, &MainWindow::followTheme);
    connect(&context_.app->remoteConfigService(),
            &kqprogress::RemoteConfigService::appControlChanged, this,
            &MainWindow::followUpdateGate);
    followUpdateGate();
}

void MainWindow::followScale() {
    // The whole window's scale: the desktop's text size and the learner's preference. The
    // coordinator keeps it for the other windows.
    const double body = context_.systemBodySize ? context_.systemBodySize()
                                                : designsystem::SystemScale::systemBodySize();
    const double scale = designsystem::SystemScale::effective(
        designsystem::SystemScale::kBaseBodySize, context_.app->save().prefs.scale, body);
    const bool changed = scale != host_->context()->uiScale();
    host_->setUiScale(scale);
    if (changed)
        designsystem::ControlSizeStyle::refresh(host_);
    context_.app->setEffectiveScale(scale);
}

void MainWindow::followTheme() {
    // The application's palette, so that what the scene host's palette does not reach follows the
    // theme too: the menu bar and its menus, other windows, and widgets under a style sheet
    // (those take the application's palette, not their parent's).
    const QPalette palette =
        hqxthemekit::themePalette(host_->context()->theme(), QApplication::palette());
    if (palette != QApplication::palette())
        QApplication::setPalette(palette);
}

forceupdate::ForceUpdateOverlay *MainWindow::forceUpdateOverlay() const {
    return forceUpdate_;
}

void MainWindow::followUpdateGate() {
    const kqprogress::UpdateRequirement need =
        context_.app->remoteConfigService().updateRequirement(
            QCoreApplication::applicationVersion(), QString::fromLatin1(kqprogress::kPlatformName));
    const bool required = need.kind == kqprogress::UpdateRequirement::Kind::required;
    if (forceUpdate_ &&
        (!required ||
         forceUpdate_->model() != forceupdate::ForceUpdateViewModel::make(need.version, need.url)))
        delete forceUpdate_;
    // Over the content only: the menu bar, with Quit, stays usable.
    if (required && !forceUpdate_) {
        forceUpdate_ = new forceupdate::ForceUpdateOverlay(need.version, need.url, host_);
        forceUpdate_->show();
        forceUpdate_->raise();
    }
    root_->setEnabled(!required);
    menus_->setPagesCovered(required);
}

void MainWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!painted_ && windowHandle())
        windowHandle()->installEventFilter(this);
}

void MainWindow::applyContentSize(const QSize &size) {
    QTimer::singleShot(0, this, [this, size] {
        if (!isVisible())
            return;
        // The content is the central widget; the menu bar sits above it.
        resize(size.width(),
               size.height() + (menuWidget() ? menuWidget()->sizeHint().height() : 0));
    });
}

void MainWindow::fitToScreen(const QSize &wanted) {
    const QScreen *on = screen();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const WindowSizes fitted =
        fitWindowSizes(wanted, kMinimumWindowSize,
                       on ? std::optional<QRect>(on->availableGeometry()) : std::nullopt, frame);
    setMinimumSize(fitted.minimum);
    if (fitted.size != size())
        resize(fitted.size);
    if (!on || !isVisible())
        return;
    const QRect area = on->availableGeometry();
    QRect outer = frameGeometry();
    if (area.contains(outer))
        return;
    outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width())));
    outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height())));
    move(outer.topLeft());
}

void MainWindow::closeEvent(QCloseEvent *event) {
    if (!guard_.confirmClose()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    // The window paints its widgets while it handles its first expose; right after it the
    // first page is on screen.
    if (!painted_ && watched == windowHandle() &&
        (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest) &&
        windowHandle()->isExposed()) {
        painted_ = true;
        watched->removeEventFilter(this);
        // The desktop's frame is known once the window is mapped: the frame too stays on screen,
        // unless a size was asked for since.
        if (size() == openedSize_)
            fitToScreen(size());
        QTimer::singleShot(0, this, &MainWindow::firstPaint);
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace shell
