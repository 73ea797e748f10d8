/*
 * Checks how the coordinator's screen and section decide which page and which sidebar row are
 * shown. RootView swaps its page when the screen's identity changes; inside the main view, clicks
 * and Ctrl+digit shortcuts set the section, and the rows' highlight is read back from it. The
 * interactive tests go both ways, through the widgets and through the coordinator, because the
 * highlight must follow either. Pure functions for identities, row styles and the account chip are
 * checked without showing a window.
 */
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "Features/Views/Placeholder.h"
#include "Program/Shell/MainView.h"
#include "Program/Shell/NavRow.h"
#include "Program/Shell/PageRegistry.h"
#include "Program/Shell/RootView.h"
#include "Program/Shell/Sidebar.h"
#include "ShellFixture.h"

namespace {

using app::Pane;
using app::Screen;
using apptypes::Skill;

// A unit's identity ends in 0 whatever the session number, while a review carries the number
// itself: sessions 7 and 8 give "typing:grammar:review:7" and "typing:grammar:review:8". Two
// reviews in a row thus count as different screens, though their Screen values are equal.
TEST(ScreenIdentity, ReviewsStartAfreshTheSameUnitKeepsItsScreen) {
    const struct {
        const char *name;
        Screen screen;
        long long session;
        std::string expected;
    } cases[] = {
        {"unit", Screen::typing("U03-v-u1", Skill::vocab), 7, "typing:vocab:U03-v-u1:0"},
        {"review", Screen::typing("review", Skill::grammar), 7, "typing:grammar:review:7"},
        {"next review", Screen::typing("review", Skill::grammar), 8, "typing:grammar:review:8"},
        {"speaking", Screen::speaking("S1"), 7, "speaking:S1"},
        {"main", Screen::main(), 7, "main"},
        {"welcome", Screen::welcome(), 7, "welcome"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell::screenIdentity(c.screen, c.session), c.expected);
    }
}

struct RouterTest : shelltest::ShellFixture {};

TEST_F(RouterTest, RootFollowsTheScreenAndUnbuiltScreensShowAPlaceholder) {
    shell::RootView root(context);
    QSignalSpy changed(&root, &shell::RootView::pageChanged);
    app->setScreen(Screen::main());
    EXPECT_EQ(root.identity(), "main");
    EXPECT_NE(qobject_cast<shell::MainView *>(root.page()), nullptr);
    // A QPointer turns null when its widget is destroyed, so the check below can see the deletion
    // without touching freed memory.
    QPointer<QWidget> mainPage = root.page();

    app->setScreen(Screen::race());
    EXPECT_EQ(root.identity(), "race");
    // The placeholder is expected only while no factory is registered for the race screen, so the
    // test also holds once that screen is built.
    if (!shell::screenFactory(Screen::Kind::race)) {
        auto *placeholder = qobject_cast<appviews::Placeholder *>(root.page());
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->title(), QStringLiteral("Thi đấu"));
    }
    // The same screen again keeps its page.
    QWidget *racePage = root.page();
    app->setScreen(Screen::race());
    EXPECT_EQ(root.page(), racePage);
    // The replaced page is deleted by a deferred delete, which has to be sent by hand because no
    // event loop is running here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mainPage.isNull()); // the old page is gone
    EXPECT_GE(changed.count(), 1);
}

TEST_F(RouterTest, SidebarClicksAndShortcutsMoveBetweenPanesAndTheHighlightFollows) {
    app->setScreen(Screen::main());
    shell::MainView view(context);
    view.resize(1200, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    shell::Sidebar *sidebar = view.sidebar();

    QTest::mouseClick(sidebar->row(Pane{Pane::Kind::skill, Skill::grammar}), Qt::LeftButton);
    EXPECT_EQ(app->section(), (Pane{Pane::Kind::skill, Skill::grammar}));
    EXPECT_TRUE(sidebar->row(Pane{Pane::Kind::skill, Skill::grammar})->isSelected());
    EXPECT_FALSE(sidebar->row(Pane{Pane::Kind::home})->isSelected());
    EXPECT_EQ(shell::paneIdentity(app->section()), "skill:grammar");

    // The order makes each key a real change: the section starts on grammar, and Ctrl+1 comes last
    // so that it has to lead back home from another pane.
    const struct {
        Qt::Key key;
        Pane::Kind pane;
    } keys[] = {{Qt::Key_2, Pane::Kind::compete},
                {Qt::Key_3, Pane::Kind::stats},
                {Qt::Key_4, Pane::Kind::theme},
                {Qt::Key_1, Pane::Kind::home}};
    for (const auto &k : keys) {
        SCOPED_TRACE(int(k.key));
        QTest::keyClick(&view, k.key, Qt::ControlModifier);
        EXPECT_EQ(app->section().kind, k.pane);
        EXPECT_TRUE(sidebar->row(app->section())->isSelected());
    }

    // The garden and the statistics rows open the statistics pane on their own tabs, and only
    // the row of the tab shown is highlighted, however the tab was chosen.
    const auto rowTitled = [&](const char *title) -> shell::NavRow * {
        // The garden and statistics rows share one pane, so a lookup by pane kind cannot tell them
        // apart; the title can.
        for (shell::NavRow *row : sidebar->rows())
            if (row->title() == QString::fromUtf8(title))
                return row;
        return nullptr;
    };
    shell::NavRow *gardenRow = rowTitled("Vườn từ");
    shell::NavRow *statsRow = rowTitled("Thống kê");
    ASSERT_TRUE(gardenRow && statsRow);
    // The expected tabs alternate between garden and overview, so every step has to move the
    // highlight. The last step shows that Ctrl+3 goes back to the overview even when the
    // statistics pane is already open on the garden.
    const struct {
        const char *how;
        std::function<void()> choose;
        app::StatsTab tab;
    } choices[] = {
        {"garden row", [&] { QTest::mouseClick(gardenRow, Qt::LeftButton); },
         app::StatsTab::garden},
        {"stats row", [&] { QTest::mouseClick(statsRow, Qt::LeftButton); },
         app::StatsTab::overview},
        {"tab set elsewhere", [&] { app->setStatsTab(app::StatsTab::garden); },
         app::StatsTab::garden},
        {"ctrl+3", [&] { QTest::keyClick(&view, Qt::Key_3, Qt::ControlModifier); },
         app::StatsTab::overview},
    };
    for (const auto &c : choices) {
        SCOPED_TRACE(c.how);
        c.choose();
        EXPECT_EQ(app->section().kind, Pane::Kind::stats);
        EXPECT_EQ(app->statsTab(), c.tab);
        EXPECT_EQ(gardenRow->isSelected(), c.tab == app::StatsTab::garden);
        EXPECT_EQ(statsRow->isSelected(), c.tab == app::StatsTab::overview);
    }

    // A change made elsewhere moves the highlight too; exactly one row is selected.
    app->setSection(Pane{Pane::Kind::settings});
    // Counting over all the rows also catches an old highlight that was left on, which a look at
    // the settings row alone would miss.
    int selected = 0;
    for (shell::NavRow *row : sidebar->rows())
        selected += row->isSelected() ? 1 : 0;
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(sidebar->row(Pane{Pane::Kind::settings})->isSelected());

    // The account chip opens the account pane.
    QTest::mouseClick(sidebar->accountChip(), Qt::LeftButton);
    EXPECT_EQ(app->section().kind, Pane::Kind::account);
}

TEST_F(RouterTest, AShortWindowGetsTheCompactRowsWithTheSameEntries) {
    app->setScreen(Screen::main());
    shell::MainView view(context);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    shell::Sidebar *sidebar = view.sidebar();
    std::vector<QString> tallTitles;
    const struct {
        int height;
        bool compact;
    } cases[] = {{1400, false}, {560, true}, {1400, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.height);
        view.resize(1200, c.height);
        // Lets the sidebar react to the new size before its rows are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(sidebar->compact(), c.compact);
        std::vector<QString> titles;
        for (shell::NavRow *row : sidebar->rows()) {
            titles.push_back(row->title());
            // The base height is 28 in the compact layout and 38 otherwise; the real height is
            // what heightFor() makes of that base, so the two are checked separately.
            EXPECT_EQ(row->rowHeight(), c.compact ? 28 : 38);
            EXPECT_EQ(row->height(), row->heightFor(row->rowHeight()));
        }
        // The first, tall round supplies the list of titles; the later rounds must show the same
        // entries in the same order.
        if (tallTitles.empty())
            tallTitles = titles;
        EXPECT_EQ(titles, tallTitles);
    }
    // The shortcuts work in the compact layout too.
    view.resize(1200, 560);
    QCoreApplication::processEvents();
    ASSERT_TRUE(sidebar->compact());
    QTest::keyClick(&view, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(app->section().kind, Pane::Kind::compete);
}

TEST(NavRowStyle, SelectedRowsFollowTheThemesTabStyle) {
    auto theme = hqxthemekit::AppThemeDefinition::classicFallback();
    // Button and chip get radii that differ from each other and from the 12 used below. A square
    // row with radius 4 therefore proves that the button's value is taken, not the chip's 20.
    theme.radius.button = 4;
    theme.radius.chip = 20;
    const auto &c = theme.color;
    // Solid styles put the on-accent colour over the fill; underline and plain use the accent
    // colour for the text, and only underline adds the bar. The last case shows that an unselected
    // row has no fill and the normal text colour, even with the pill style.
    const struct {
        const char *style;
        bool selected;
        bool solid;
        shell::NavRowStyle::Fill fill;
        double radius;
        bool bar;
        QColor text;
    } cases[] = {
        {"pill", true, true, shell::NavRowStyle::Fill::capsule, 0, false, c.onAccentColor()},
        {"square", true, true, shell::NavRowStyle::Fill::rounded, 4, false, c.onAccentColor()},
        {"underline", true, false, shell::NavRowStyle::Fill::rounded, 12, true, c.accentColor()},
        {"plain", true, false, shell::NavRowStyle::Fill::rounded, 12, false, c.accentColor()},
        {"pill", false, false, shell::NavRowStyle::Fill::none, 0, false, c.textColor()},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.style) + (k.selected ? " selected" : ""));
        // Only the tab style changes between cases, so the colours referred to by `c` stay as they
        // were when the table was filled.
        theme.shape.tabStyle = QString::fromLatin1(k.style);
        const auto s = shell::NavRowStyle::of(theme, k.selected);
        EXPECT_EQ(s.solid, k.solid);
        EXPECT_EQ(s.fill, k.fill);
        EXPECT_DOUBLE_EQ(s.radius, k.radius);
        EXPECT_EQ(s.leadingBar, k.bar);
        EXPECT_EQ(s.textColor, k.text);
    }
}

TEST_F(RouterTest, AccountChipOfAGuest) {
    const auto chip = shell::AccountChipModel::of(*app);
    EXPECT_EQ(chip.icon, QStringLiteral("person.crop.circle"));
    EXPECT_EQ(chip.status, QStringLiteral("Khách · đăng nhập"));
    EXPECT_FALSE(chip.name.isEmpty());
    EXPECT_EQ(chip.name, QString::fromStdString(app->displayName()));
}

// Until the learner's state is in, the chip shows no name: the blank state's made-up one would
// change a moment later.
TEST_F(RouterTest, AccountChipShowsTheNameOnceTheStateIsIn) {
    app.reset();
    app::AppCoordinator::Options o;
    o.dir = dir.filePath("data");
    o.defaults = defaults.get();
    // These two options keep the learner's state out until waitUntilLoaded() is called, so the
    // chip can be looked at before and after at a known moment.
    o.loadLater = true;
    o.holdLoaded = true;
    auto held = app::AppCoordinator::create(o);
    EXPECT_TRUE(shell::AccountChipModel::of(*held).name.isEmpty());
    EXPECT_EQ(shell::AccountChipModel::of(*held).status, QStringLiteral("Khách · đăng nhập"));
    held->waitUntilLoaded();
    EXPECT_EQ(shell::AccountChipModel::of(*held).name, QString::fromStdString(held->displayName()));
    // The chip reads as a button with the name and the status.
    context.app = held;
    shell::Sidebar sidebar(context);
    QWidget *chip = nullptr;
    // The chip is found by its accessible name, the learner's name followed by " · " and then the
    // status.
    for (auto *w : sidebar.findChildren<QWidget *>())
        if (w->accessibleName().startsWith(shell::AccountChipModel::of(*held).name + " · "))
            chip = w;
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->accessibleName().endsWith(QStringLiteral("Khách · đăng nhập")));
    // With an empty name the comparison with displayName() and the search by prefix could both
    // pass without proving anything.
    EXPECT_FALSE(shell::AccountChipModel::of(*held).name.isEmpty());
}

} // namespace
