/*
 * Connects the application to the feedback kit by translating its language, account, current
 * screen and theme into the kit's types. The configuration holds callbacks for language, user and
 * context, so those are read when the kit asks for them, not when it is set up. Setup goes to the
 * kit's shared store once per process, guarded by a flag.
 */
#include "Features/Feedback/QuenwickFeedbackBridge.h"

#include "App/AppServices/UILanguage.h"
#include "App/Coordinator/AppCoordinator.h"
#include "HQXFeedbackKit/FeedbackScreenshots.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXThemeKit/ThemeEngine.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace features::feedback {

using hqxfeedbackkit::FeedbackAppContext;
using hqxfeedbackkit::FeedbackAppearance;
using hqxfeedbackkit::FeedbackCategoryOption;
using hqxfeedbackkit::FeedbackConfiguration;
using hqxfeedbackkit::FeedbackUserContext;

namespace {

bool &configuredFlag() {
    static bool configured = false;
    return configured;
}

// The length is passed along with the data, so the conversion doesn't depend on a terminating
// zero.
QString raw(apptypes::Skill skill) {
    return QString::fromUtf8(skill.rawValue().data(), qsizetype(skill.rawValue().size()));
}

hqxfeedbackkit::FeedbackAppInfo appInfo() {
    hqxfeedbackkit::FeedbackAppInfo info;
    // An empty application version leaves the info's own default in place.
    if (const QString version = QCoreApplication::applicationVersion(); !version.isEmpty())
        info.version = version;
    return info;
}

} // namespace

const std::vector<FeedbackCategoryOption> &QuenwickFeedbackBridge::categories() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::vector<FeedbackCategoryOption> list = {
        {"bug", "Báo lỗi", "Bug report", "ladybug"},
        {"content", "Nội dung & Phát âm", "Content & Audio", "book.closed"},
        {"feature", "Đề xuất tính năng", "Feature idea", "lightbulb"},
        {"other", "Khác", "Other", "ellipsis.bubble"},
    };
    return list;
}

// "en" decides at once and "system" defers to the given language list; every other value counts as
// not English.
bool QuenwickFeedbackBridge::isEnglish(const std::string &launched,
                                       const QStringList &systemLanguages) {
    if (launched == "en")
        return true;
    if (launched == "system")
        return appservices::UILanguage::prefersEnglish(systemLanguages);
    return false;
}

bool QuenwickFeedbackBridge::isEnglish() {
    const std::string &launched = appservices::UILanguage::launched();
    // The system languages are looked up only for "system"; otherwise the empty list is never read
    // by the other overload.
    return isEnglish(launched, launched == "system" ? appservices::UILanguage::systemLanguages()
                                                    : QStringList{});
}

std::optional<FeedbackUserContext> QuenwickFeedbackBridge::user(const app::AppCoordinator &app) {
    const auto &account = app.account();
    // Being signed out is an ordinary case, reported as no user.
    if (!account)
        return std::nullopt;
    return FeedbackUserContext{account->user.id, account->user.email,
                               QString::fromStdString(app.displayName())};
}

FeedbackAppContext QuenwickFeedbackBridge::context(const app::AppCoordinator &app,
                                                   const QString &themeId) {
    using Kind = app::Screen::Kind;
    FeedbackAppContext c;
    // Set before the switch so that these two entries go with every screen.
    c.metadata["theme"] = themeId;
    c.metadata["signed_in"] = app.account() ? QStringLiteral("true") : QStringLiteral("false");
    const app::Screen &screen = app.screen();
    const QString unit = QString::fromStdString(screen.unit);
    // Typing and result add both unit and skill, speaking adds only the unit, and the others add
    // nothing here. With no default branch, a kind that isn't listed would leave the screen name
    // as constructed.
    switch (screen.kind) {
    case Kind::placement:
        c.screen = QStringLiteral("Placement");
        break;
    case Kind::typing:
    case Kind::result:
        c.screen =
            screen.kind == Kind::typing ? QStringLiteral("Typing") : QStringLiteral("Result");
        c.metadata["unit"] = unit;
        c.metadata["skill"] = raw(screen.skill);
        break;
    case Kind::speaking:
        c.screen = QStringLiteral("Speaking");
        c.metadata["unit"] = unit;
        break;
    case Kind::welcome:
        c.screen = QStringLiteral("Welcome");
        break;
    case Kind::trial:
        c.screen = QStringLiteral("Trial");
        break;
    case Kind::race:
        c.screen = QStringLiteral("Race");
        break;
    case Kind::main: {
        using Pane = app::Pane::Kind;
        // The main screen is reported by the section open in it, so the skill pane appears as
        // "Skill" with its skill in the metadata.
        switch (app.section().kind) {
        case Pane::skill:
            c.screen = QStringLiteral("Skill");
            c.metadata["skill"] = raw(app.section().skill);
            break;
        case Pane::home:
            c.screen = QStringLiteral("Home");
            break;
        case Pane::compete:
            c.screen = QStringLiteral("Compete");
            break;
        case Pane::stats:
            c.screen = QStringLiteral("Stats");
            break;
        case Pane::theme:
            c.screen = QStringLiteral("ThemeStudio");
            break;
        case Pane::account:
            c.screen = QStringLiteral("Account");
            break;
        case Pane::settings:
            c.screen = QStringLiteral("Settings");
            break;
        }
        break;
    }
    }
    return c;
}

// Uses the shared engine's current theme, while the overload above takes the id from its caller.
FeedbackAppContext QuenwickFeedbackBridge::context(const app::AppCoordinator &app) {
    return context(app, hqxthemekit::ThemeEngine::shared().current().id);
}

FeedbackAppearance QuenwickFeedbackBridge::appearance(const hqxthemekit::AppThemeDefinition &theme,
                                                      double scale) {
    const auto &c = theme.color;
    FeedbackAppearance a;
    a.background = c.bgColor();
    a.surface = c.surfaceColor();
    a.surfaceAlt = c.surfaceAltColor();
    a.text = c.textColor();
    a.textSecondary = c.textSecondaryColor();
    a.accent = c.accentColor();
    a.onAccent = c.onAccentColor();
    a.border = c.borderColor();
    a.positive = c.positiveColor();
    a.warning = c.warningColor();
    a.danger = c.dangerColor();
    // The caps apply to the unscaled radii, since the scale is handed over separately: a card
    // radius of 24 becomes 18, and one of 10 stays 10.
    a.cardRadius = std::min(theme.radius.card, 18.0);
    a.controlRadius = std::min(theme.radius.button, 12.0);
    a.scale = scale;
    return a;
}

FeedbackConfiguration QuenwickFeedbackBridge::makeConfiguration(app::AppCoordinator &app) {
    // The shared store outlives the coordinator: the providers hold it weakly.
    QPointer<app::AppCoordinator> weak(&app);
    // The categories and the app info are evaluated here, once. The callbacks run later, so a user
    // who signs in after setup is still reported.
    return FeedbackConfiguration(
        appId, FeedbackConfiguration::productionBaseURL(), categories(), true, 2,
        [] { return isEnglish(); },
        [weak]() -> std::optional<FeedbackUserContext> {
            // Once the coordinator is destroyed the pointer reads as null, and the kit gets no
            // user and an empty context instead of a dangling reference.
            return weak ? user(*weak) : std::nullopt;
        },
        [weak]() -> FeedbackAppContext { return weak ? context(*weak) : FeedbackAppContext{}; },
        [] { return hqxfeedbackkit::FeedbackDiagnosticsCollector::captureCurrentAppWindowJPEG(); },
        {}, appInfo());
}

// The first call wins: a later one returns early, even with another coordinator, and the providers
// keep following the first.
void QuenwickFeedbackBridge::configure(app::AppCoordinator &app) {
    if (configuredFlag())
        return;
    configuredFlag() = true;
    hqxfeedbackkit::FeedbackStore::shared().configure(makeConfiguration(app));
}

bool QuenwickFeedbackBridge::isConfigured() {
    return configuredFlag();
}

} // namespace features::feedback
