#pragma once
// The program's side of the feedback kit: the kit's configuration built once per process from
// the program's state (its four feedback categories, the interface language, the signed-in user,
// the screen the learner is on and a screenshot of the main window), and the kit's appearance
// taken from the theme in force.

#include "HQXFeedbackKit/FeedbackAppearance.h"
#include "HQXFeedbackKit/FeedbackCategoryOption.h"
#include "HQXFeedbackKit/FeedbackConfiguration.h"
#include "HQXThemeKit/ThemeDefinition.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace app {
class AppCoordinator;
}

namespace features::feedback {

class QuenwickFeedbackBridge {
public:
    // The application id the feedback service knows the program by.
    static inline const QString appId = QStringLiteral("org.quenwick.Grove");

    // Installs the configuration in the shared store the first time; later calls do nothing.
    // The providers read the coordinator live on every request, and answer nothing once it is
    // gone. Main thread only.
    static void configure(app::AppCoordinator &app);
    static bool isConfigured();

    // The configuration `configure` installs (without installing it).
    static hqxfeedbackkit::FeedbackConfiguration makeConfiguration(app::AppCoordinator &app);
    // Bug report, content and audio, feature idea, other.
    static const std::vector<hqxfeedbackkit::FeedbackCategoryOption> &categories();

    // English for "en"; for "system", whether the desktop's first language the program speaks is
    // English; Vietnamese otherwise.
    static bool isEnglish(const std::string &launched, const QStringList &systemLanguages);
    // The rule over this launch's language and the desktop's languages.
    static bool isEnglish();

    // The signed-in user (id, e-mail, display name), none while signed out.
    static std::optional<hqxfeedbackkit::FeedbackUserContext> user(const app::AppCoordinator &app);
    // The screen's name and metadata: theme and signed_in always, unit and skill where a screen
    // has them.
    static hqxfeedbackkit::FeedbackAppContext context(const app::AppCoordinator &app,
                                                      const QString &themeId);
    static hqxfeedbackkit::FeedbackAppContext context(const app::AppCoordinator &app);

    // The theme's colours, its card radius up to 18 and button radius up to 12, the scale; system
    // fonts.
    static hqxfeedbackkit::FeedbackAppearance
    appearance(const hqxthemekit::AppThemeDefinition &theme, double scale);
};

} // namespace features::feedback
