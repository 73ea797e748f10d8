// The one table of the program's pages. To plug a page in, add one line to `screens()` or
// `panes()` below and link its library in this module's CMakeLists.txt (target_link_libraries
// and the qw_module USES list). The factory gets the shell's context and the screen or pane value
// (its unit, skill, ...); the router owns what it returns.
#include "Program/Shell/PageRegistry.h"

#include <map>

#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/ContentService.h"
#include "DesignSystem/QuenwickThemeStudio.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Account/AccountPanel.h"
#include "Features/Compete/CompeteHub.h"
#include "Features/Compete/RaceView.h"
#include "Features/Home/HomePage.h"
#include "Features/Onboarding/PlacementView.h"
#include "Features/Onboarding/TrialView.h"
#include "Features/Onboarding/WelcomeView.h"
#include "Features/Settings/SettingsView.h"
#include "Features/SkillPage/SkillPage.h"
#include "Features/Speaking/SpeakingView.h"
#include "Features/Stats/StatsPage.h"
#include "Features/Study/Results/ResultView.h"
#include "Features/Study/Sheets/QuickTypingSettingsSheet.h"
#include "Features/Study/TypingView.h"
#include "Features/Views/Placeholder.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/Localization.h"
#include "Program/Shell/BrandLogoMark.h"
#include "Program/Shell/LaunchRoute.h"
#include "Program/Shell/MainView.h"
#include "Program/Shell/SettingsEntry.h"

namespace shell {

using app::Pane;
using app::Screen;

namespace {

// The table is built on the first call and lives until the program ends, which is why
// `screenFactory` can hand out pointers into it. A map keeps one factory per kind: a second line
// for the same kind would be ignored.
const std::map<Screen::Kind, ScreenFactory> &screens() {
    static const std::map<Screen::Kind, ScreenFactory> table = {
        {Screen::Kind::main, [](ShellContext &c, const Screen &) { return new MainView(c); }},
        {Screen::Kind::race,
         [](ShellContext &c, const Screen &) { return new features::compete::RaceView(c.app); }},
        {Screen::Kind::result,
         [](ShellContext &c, const Screen &s) -> QWidget * {
             // The screen value supplies the unit and skill; the shell's context supplies the
             // services shared by the pages.
             return new studyresults::ResultView(c.app, s.unit, s.skill, c.defaults, c.theme);
         }},
        {Screen::Kind::typing,
         [](ShellContext &c, const Screen &s) -> QWidget * {
             auto *view = new studyscreen::TypingView(c.app, s.unit, s.skill);
             // The lambda outlives this call, so it captures the content service itself and not
             // the reference `c`. Without a content service it answers with an empty image.
             view->setImageSource([content = c.content](const std::string &ref) {
                 return content ? content->image(ref) : QImage();
             });
             // The sheet is not built here but each time the view calls this, for the skill and
             // parent it passes then.
             view->setQuickSettingsSheet(
                 [app = c.app, theme = c.theme](apptypes::Skill skill, QWidget *parent) {
                     return new studysheets::QuickTypingSettingsSheet(app, skill, theme, parent);
                 });
             return view;
         }},
        {Screen::Kind::trial,
         [](ShellContext &c, const Screen &) { return new onboarding::TrialView(c.app); }},
        {Screen::Kind::placement,
         [](ShellContext &c, const Screen &s) {
             return new onboarding::PlacementView(c.app, s.wpm, s.acc);
         }},
        {Screen::Kind::speaking,
         [](ShellContext &c, const Screen &s) -> QWidget * {
             auto *view = new speaking::SpeakingView(c.app, s.unit);
             // A segment's image reference is optional, so it is tested before being dereferenced;
             // a segment without one gets an empty image.
             view->setImageSource([content = c.content](const kqtyping::Seg &seg) {
                 return content && seg.ref ? content->image(*seg.ref) : QImage();
             });
             return view;
         }},
        {Screen::Kind::welcome,
         [](ShellContext &c, const Screen &) -> QWidget * {
             // The language is read when the page is built, not when the table is.
             return new onboarding::WelcomeView({c.app, c.defaults, l10n::language()},
                                                new BrandLogoMark(92));
         }},
    };
    return table;
}

const std::map<Pane::Kind, PaneFactory> &panes() {
    static const std::map<Pane::Kind, PaneFactory> table = {
        {Pane::Kind::account,
         [](ShellContext &c, const Pane &) -> QWidget * {
             // The scroll container is the page the router receives; the panel sits inside it.
             return new hqxthemekit::AdaptiveScrollContainer(760, new account::AccountPanel(c.app),
                                                             c.theme);
         }},
        {Pane::Kind::settings,
         [](ShellContext &c, const Pane &) -> QWidget * {
             return new settings::SettingsView(settingsContext(c));
         }},
        {Pane::Kind::compete,
         [](ShellContext &c, const Pane &) { return new features::compete::CompeteHub(c.app); }},
        {Pane::Kind::home,
         [](ShellContext &c, const Pane &) -> QWidget * {
             auto *page = new home::HomePage(c.app, c.theme);
             page->setUpdater(c.updater);
             // The route notice is optional. Its present text is set by hand first, because
             // `changed` only reports what happens later. Naming the page as the connection's
             // context ends the connection when the page is destroyed, so the lambda does not
             // touch a dead page.
             if (RouteNotice *notice = c.routeNotice) {
                 page->setNotice(notice->text());
                 QObject::connect(notice, &RouteNotice::changed, page,
                                  [page, notice] { page->setNotice(notice->text()); });
                 // Closing the notice on the page clears the shared text, so a home page built
                 // afterwards does not show it again.
                 QObject::connect(page, &home::HomePage::noticeClosed, notice,
                                  [notice] { notice->setText({}); });
             }
             return page;
         }},
        {Pane::Kind::stats,
         [](ShellContext &c, const Pane &) -> QWidget * {
             return new features::stats::StatsPage(c.app, c.theme);
         }},
        {Pane::Kind::skill,
         [](ShellContext &c, const Pane &p) -> QWidget * {
             return new skillpage::SkillPage(c.app, p.skill, c.theme);
         }},
        {Pane::Kind::theme,
         [](ShellContext &c, const Pane &) -> QWidget * {
             // The studio takes the theme by reference and cannot be built without one. Returning
             // null makes `makePane` show the placeholder titled "Chủ đề" instead.
             if (!c.theme)
                 return nullptr;
             return new designsystem::QuenwickThemeStudio(*c.theme, c.colorScheme, false);
         }},
    };
    return table;
}

using designsystem::qs;

// Used for the placeholder's heading. Screens that belong to a unit show the unit's title, or the
// raw unit value when there is no coordinator to look it up.
QString screenTitle(ShellContext &c, const Screen &screen) {
    switch (screen.kind) {
    case Screen::Kind::placement:
        return qs(l10n::tr("Xếp lớp"));
    case Screen::Kind::typing:
    case Screen::Kind::speaking:
    case Screen::Kind::result:
        return c.app ? qs(c.app->unitTitle(screen.unit)) : qs(screen.unit);
    case Screen::Kind::welcome:
        return qs(l10n::tr("Chào mừng"));
    case Screen::Kind::trial:
        return qs(l10n::tr("Học thử"));
    case Screen::Kind::main:
        return qs(l10n::tr("Quenwick Grove"));
    case Screen::Kind::race:
        return qs(l10n::tr("Thi đấu"));
    }
    // The switch has no default label, so a compiler can warn when a new kind is not handled; such
    // a kind would get an empty title.
    return {};
}

// Needs no context, unlike `screenTitle`: a skill pane carries its own title and the others are
// fixed texts.
QString paneTitle(const Pane &pane) {
    switch (pane.kind) {
    case Pane::Kind::skill:
        return qs(pane.skill.title());
    case Pane::Kind::home:
        return qs(l10n::tr("Học tiếp"));
    case Pane::Kind::compete:
        return qs(l10n::tr("Thi đấu"));
    case Pane::Kind::stats:
        return qs(l10n::tr("Thống kê"));
    case Pane::Kind::theme:
        return qs(l10n::tr("Chủ đề"));
    case Pane::Kind::account:
        return qs(l10n::tr("Tài khoản"));
    case Pane::Kind::settings:
        return qs(l10n::tr("Cài đặt"));
    }
    return {};
}

QWidget *placeholder(const QString &title) {
    return new appviews::Placeholder(title, qs(l10n::tr("Phần này chưa có trong phiên bản này.")));
}

} // namespace

// Null means the table has no line for the kind. The pointer belongs to the table and must not be
// deleted.
const ScreenFactory *screenFactory(Screen::Kind kind) {
    const auto it = screens().find(kind);
    return it == screens().end() ? nullptr : &it->second;
}

const PaneFactory *paneFactory(Pane::Kind kind) {
    const auto it = panes().find(kind);
    return it == panes().end() ? nullptr : &it->second;
}

// The placeholder covers two cases, a kind with no factory and a factory that returned null, so
// the caller gets a widget to show either way. The page has no parent set here; the caller takes
// it over.
QWidget *makeScreen(ShellContext &context, const Screen &screen) {
    if (const ScreenFactory *make = screenFactory(screen.kind))
        if (QWidget *page = (*make)(context, screen))
            return page;
    return placeholder(screenTitle(context, screen));
}

// Falls back in the same two cases as `makeScreen`; the theme pane without a theme is one that
// reaches the second.
QWidget *makePane(ShellContext &context, const Pane &pane) {
    if (const PaneFactory *make = paneFactory(pane.kind))
        if (QWidget *page = (*make)(context, pane))
            return page;
    return placeholder(paneTitle(pane));
}

} // namespace shell
