#include "Features/Settings/SettingsWindow.h"

#include <QShortcut>

#include <QVBoxLayout>
#include <algorithm>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/ControlSize.h"
#include "Features/Settings/SettingsView.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "Localization/Localization.h"

namespace settings {

namespace {
QPointer<SettingsWindow> &openWindow() {
    static QPointer<SettingsWindow> window;
    return window;
}
} // namespace

SettingsWindow::SettingsWindow(const SettingsContext &context)
    : QWidget(nullptr, Qt::Window), view_(new SettingsView(context)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(l10n::tr("Cài đặt")));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    hqxthemekit::ThemeEngine &engine =
        context.theme ? *context.theme : hqxthemekit::ThemeEngine::shared();
    auto *host = new hqxthemekit::ThemedSceneHost(engine, context.colorScheme, view_);
    column->addWidget(host);
    // The window itself reads the host's look too: alerts opened over it.
    host->context()->attach(this);
    designsystem::ControlSizeStyle::install();
    // The same scale as the main window, which keeps it on the coordinator.
    if (context.app) {
        auto scale = [host, app = context.app.get()] {
            const double k = app->effectiveScale();
            const bool changed = k != host->context()->uiScale();
            host->setUiScale(k);
            if (changed)
                designsystem::ControlSizeStyle::refresh(host);
        };
        scale();
        connect(context.app.get(), &app::AppCoordinator::effectiveScaleChanged, this, scale);
    }
    // Ctrl+W and Esc close it while it is the active window.
    for (const QKeySequence &keys :
         {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
        auto *close = new QShortcut(keys, this);
        close->setContext(Qt::WindowShortcut);
        connect(close, &QShortcut::activated, this, &QWidget::close);
    }
    setMinimumSize(SettingsView::kMinimumWidth, SettingsView::kMinimumHeight);
    resize(SettingsView::kIdealWidth, SettingsView::kIdealHeight);
    // At a large UI scale the window widens until every tab fits, titles whole, no scroll
    // arrows; while the learner has not resized it, it also narrows back to its ideal width.
    auto fit = [this, fitted = width()]() mutable {
        // Whether the learner left the width alone, read before a larger minimum widens it.
        const bool following = width() == fitted;
        setMinimumWidth(std::max(SettingsView::kMinimumWidth, view_->tabsLeastWidth()));
        if (following)
            resize(std::max(SettingsView::kIdealWidth, view_->tabsWidth()), height());
        else if (width() < minimumWidth())
            resize(minimumWidth(), height());
        fitted = width();
    };
    fit();
    connect(view_, &SettingsView::tabsWidthChanged, this, fit);
}

SettingsWindow *SettingsWindow::open(const SettingsContext &context) {
    QPointer<SettingsWindow> &window = openWindow();
    if (!window)
        window = new SettingsWindow(context);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

SettingsWindow *SettingsWindow::current() {
    return openWindow();
}

} // namespace settings
