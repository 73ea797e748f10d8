#pragma once
// The route a start names ("-pane", the kept "pane" setting, a second launch), followed on the
// coordinator. A unit that cannot be opened from it does not leave the learner guessing: home
// says why, in the program's words, until the learner closes the line or another route follows.

#include <QObject>
#include <QString>

#include <optional>
#include <string>

#include "Learner/AppTypes/Skill.h"

namespace app {
class AppCoordinator;
}

namespace shell {

// What home says about the last route; empty when there is nothing to say.
class RouteNotice : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    const QString &text() const { return text_; }
    void setText(const QString &text);

signals:
    void changed();

private:
    QString text_;
};

// Why `unit` of `skill` does not open from a route: no catalog holds it, or a guest may not open
// it; none when it opens. Reads the catalogs, so only once the learner's state is in.
std::optional<QString> unitRouteProblem(app::AppCoordinator &app, apptypes::Skill skill,
                                        const std::string &unit);

// Follows `route`. A unit route waits for the learner's state; a unit no catalog holds lands on
// home instead, and a unit a guest may not open raises the locked-unit sheet over home; either
// way `notice` says why. Any other route clears it.
void followRoute(app::AppCoordinator &app, RouteNotice &notice, const std::string &route);

} // namespace shell
