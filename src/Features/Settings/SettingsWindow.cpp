#include "Features/Settings/SettingsWindow.h"

#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/SystemScale.h"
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
    // The same scale as the main window: the system's text size and the learner's choice.
    if (context.app) {
        auto scale = [host, app = context.app.get()] {
            host->setUiScale(designsystem::SystemScale::effective(
                designsystem::SystemScale::kBaseBodySize, app->save().prefs.scale));
        };
        scale();
        connect(context.app.get(), &app::AppCoordinator::saveChanged, this, scale);
    }
    setMinimumSize(SettingsView::kMinimumWidth, SettingsView::kMinimumHeight);
    resize(SettingsView::kIdealWidth, SettingsView::kIdealHeight);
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
