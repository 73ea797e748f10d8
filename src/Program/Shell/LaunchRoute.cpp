/*
 * Follows a route given as text and tells home why a unit could not be opened. Routes that are not
 * units go straight to the coordinator; a unit route waits until the learner's state is loaded,
 * then passes through `unitRouteProblem`, whose answer sets the notice and decides between the
 * unit and home.
 */
#include "Program/Shell/LaunchRoute.h"

#include <QPointer>

#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/ContentIds.h"
#include "App/Queries/Routes.h"
#include "Localization/Localization.h"

namespace shell {

void RouteNotice::setText(const QString &text) {
    if (text == text_)
        return;
    // Stored before the signal, so a listener that reads `text` gets the new line.
    text_ = text;
    emit changed();
}

std::optional<QString> unitRouteProblem(app::AppCoordinator &app, apptypes::Skill skill,
                                        const std::string &unit) {
    const std::string title = std::string(skill.title());
    // "review" is exempt from both checks. The catalog check comes first, so a guest who names an
    // unknown unit is not told to sign in for it.
    if (unit != "review" && !app.unitInfo(unit))
        return QString::fromStdString(
            l10n::tr("Không tìm thấy unit \u201C%@\u201D trong %@. Hãy chọn một unit ở trang %@.",
                     {unit, title, title}));
    if (unit != "review" && !app.account() && !app::guestMayOpen(unit))
        return QString::fromStdString(l10n::tr(
            "\u201C%@\u201D cần tài khoản miễn phí: đăng nhập hoặc đăng ký để mở unit này.",
            {app.unitTitle(unit)}));
    return std::nullopt;
}

void followRoute(app::AppCoordinator &app, RouteNotice &notice, const std::string &route) {
    const appqueries::Route parsed = appqueries::parseRoute(route);
    if (parsed.kind != appqueries::Route::Kind::unit) {
        notice.setText({});
        app.go(route);
        return;
    }
    // The catalogs and the account come with the learner's state.
    if (!app.loaded()) {
        app.setScreen(app::Screen::main());
        QPointer<RouteNotice> kept(&notice);
        // The route is captured by value because the caller's string may be gone by then. With
        // `notice` as the context, the connection ends when the notice is destroyed.
        QObject::connect(
            &app, &app::AppCoordinator::loadedChanged, &notice,
            [&app, kept, route] {
                if (kept)
                    followRoute(app, *kept, route);
            },
            Qt::SingleShotConnection);
        return;
    }
    const std::optional<QString> problem = unitRouteProblem(app, *parsed.skill, parsed.unit);
    notice.setText(problem.value_or(QString()));
    if (!problem) {
        app.go(route);
        return;
    }
    // Home, where the notice is; a unit that exists but is locked still raises its sheet.
    app.go("home");
    if (app.unitInfo(parsed.unit))
        app.go(route);
}

} // namespace shell
