#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/Pill.h"
#include "Features/Home/HomePage.h"
#include "Features/Home/HomeParts.h"
#include "Features/Home/HomeView.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "support/EventLoop.h"
#include "support/InterfaceSizes.h"

namespace {

// Home shows its loading state until the learner's state is in; its busy bar and note appear only
// when that takes a while, so that a short load goes from the empty page straight to the page.
TEST(HomePageLoading, TheBusyBarShowsOnlyWhenTheLoadTakesAWhile) {
    QTemporaryDir dir;
    QSettings defaults(dir.filePath("defaults.ini"), QSettings::IniFormat);
    app::AppCoordinator::Options o;
    o.dir = dir.filePath("data");
    o.defaults = &defaults;
    o.loadLater = true;
    o.holdLoaded = true; // the load waits until the test lets it go
    auto app = app::AppCoordinator::create(o);
    home::HomePage page(app, nullptr);
    page.resize(900, 700);
    page.show();
    auto *busy = page.loadingState()->findChild<QProgressBar *>();
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(page.loadingState()->isVisible());
    EXPECT_FALSE(page.view()->isVisible());
    EXPECT_FALSE(busy->isVisible()) << "shown before the load took a while";
    EXPECT_TRUE(testsupport::waitUntil([&] { return busy->isVisible(); }));
    EXPECT_FALSE(busy->accessibleName().isEmpty());

    app->takeLoaded();
    EXPECT_TRUE(testsupport::waitUntil([&] { return page.view()->isVisible(); }));
    EXPECT_FALSE(page.loadingState()->isVisible());
}

} // namespace

namespace {

// Home over a coordinator in a temporary data folder, in a frame with a theme context of its own.
struct HomeInFrame {
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("defaults.ini"), QSettings::IniFormat};
    std::shared_ptr<app::AppCoordinator> app = create(dir, defaults);
    QWidget frame;
    hqxthemekit::ThemeContext *context = new hqxthemekit::ThemeContext(&frame);
    home::HomePage *page = nullptr;

    HomeInFrame() {
        context->attach(&frame);
        page = new home::HomePage(app, nullptr, &frame);
    }

    static std::shared_ptr<app::AppCoordinator> create(const QTemporaryDir &dir,
                                                       QSettings &defaults) {
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = &defaults;
        return app::AppCoordinator::create(o);
    }
};

} // namespace

namespace {

// The faces of home's cards stand 14 apart between the tiles and the skill cards and 16 in the
// stack and between the two top cards, whatever room the theme's shadows take around them; the
// lines of text start where the faces do.
TEST(HomeCards, FacesStandTheirSpacingApart) {
    HomeInFrame at;
    QWidget &frame = at.frame;
    hqxthemekit::ThemeContext *context = at.context;
    home::HomePage *page = at.page;
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        context->setUiScale(scale);
        frame.resize(1400, 1600);
        page->resize(1400, 1600);
        frame.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return page->view()->isVisible(); }));
        testsupport::settle(20);
        QWidget *view = page->view();
        const auto face = [view](const QWidget *w) {
            const auto *card = qobject_cast<const hqxthemekit::ThemedCard *>(w);
            const QRectF f = card ? card->faceRect() : QRectF(w->contentsRect());
            return QRect(w->mapTo(view, f.topLeft().toPoint()), f.size().toSize());
        };
        const auto one = [view](const char *name) { return view->findChild<QWidget *>(name); };
        QWidget *learn = one("learnNewCard"), *review = one("reviewCard"),
                *garden = one("gardenCard");
        ASSERT_TRUE(learn && review && garden);
        const int sixteen = qRound(16 * scale), fourteen = qRound(14 * scale);
        // The two top cards side by side.
        ASSERT_EQ(face(learn).top(), face(review).top());
        EXPECT_NEAR(face(review).left() - face(learn).right() - 1, sixteen, 1);

        QList<QWidget *> tiles = view->findChildren<QWidget *>("tile");
        ASSERT_EQ(tiles.size(), 4);
        std::sort(tiles.begin(), tiles.end(),
                  [&](QWidget *a, QWidget *b) { return face(a).left() < face(b).left(); });
        for (int i = 1; i < 4; ++i) {
            if (face(tiles[i]).top() == face(tiles[i - 1]).top()) {
                EXPECT_NEAR(face(tiles[i]).left() - face(tiles[i - 1]).right() - 1, fourteen, 1);
            }
        }
        // In the stack: the top cards, the tiles, the garden.
        const int pairBottom = std::max(face(learn).bottom(), face(review).bottom());
        const int tilesTop = face(tiles.front()).top();
        int tilesBottom = 0;
        for (QWidget *t : tiles)
            tilesBottom = std::max(tilesBottom, face(t).bottom());
        EXPECT_NEAR(tilesTop - pairBottom - 1, sixteen, 1);
        EXPECT_NEAR(face(garden).top() - tilesBottom - 1, sixteen, 1);
        // The skill cards of one row.
        QList<QWidget *> skills;
        for (QWidget *w : view->findChildren<QWidget *>())
            if (w->objectName().startsWith("skillCard-"))
                skills << w;
        ASSERT_GE(skills.size(), 2);
        std::sort(skills.begin(), skills.end(), [&](QWidget *a, QWidget *b) {
            return std::pair(face(a).top(), face(a).left()) <
                   std::pair(face(b).top(), face(b).left());
        });
        ASSERT_EQ(face(skills[0]).top(), face(skills[1]).top());
        EXPECT_NEAR(face(skills[1]).left() - face(skills[0]).right() - 1, fourteen, 1);
        // The greeting starts where the faces do.
        QLabel *greeting = nullptr;
        for (QLabel *l : view->findChildren<QLabel *>())
            if (l->text().startsWith(QString::fromUtf8("Chào ")))
                greeting = l;
        ASSERT_NE(greeting, nullptr);
        EXPECT_NEAR(greeting->mapTo(view, greeting->contentsRect().topLeft()).x(),
                    face(learn).left(), 1);
    }
}

} // namespace

namespace {

// Return presses the control the learner moved to (a skill's pill, a skill card, a garden
// stage); the page's Enter, the proposed batch of new items, is for the page and its texts.
TEST(HomeKeys, ReturnPressesTheFocusedPillOrCardAndThePageStartsTheProposedBatch) {
    HomeInFrame at;
    QWidget &frame = at.frame;
    home::HomePage *page = at.page;
    frame.resize(1200, 1400);
    page->resize(1200, 1400);
    frame.show();
    frame.activateWindow();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->view()->isVisible(); }));
    home::HomeView *view = page->view();
    QWidget *grammarPill = nullptr;
    for (auto *pill : view->findChildren<designsystem::Pill *>())
        if (pill->text().startsWith(QStringLiteral("Grammar")))
            grammarPill = pill;
    QWidget *grammarCard = view->findChild<QWidget *>("skillCard-grammar");
    const QList<home::GardenStageButton *> stages = view->findChildren<home::GardenStageButton *>();
    ASSERT_TRUE(grammarPill && grammarCard && !stages.isEmpty());

    using apptypes::Skill;
    std::vector<Skill> learnNew, skill;
    std::vector<int> stage;
    QObject::connect(view, &home::HomeView::learnNewRequested,
                     [&](Skill s) { learnNew.push_back(s); });
    QObject::connect(view, &home::HomeView::skillRequested, [&](Skill s) { skill.push_back(s); });
    QObject::connect(view, &home::HomeView::gardenStageRequested,
                     [&](int s) { stage.push_back(s); });
    struct Case {
        const char *name;
        QWidget *focus;
        std::vector<Skill> learnNew, skill;
        std::vector<int> stage;
    };
    const Case cases[] = {
        {"the page", view, {Skill::vocab}, {}, {}},
        {"the Grammar pill", grammarPill, {Skill::grammar}, {}, {}},
        {"the Grammar card", grammarCard, {}, {Skill::grammar}, {}},
        {"a garden stage", stages.front(), {}, {}, {stages.front()->stage()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        learnNew.clear();
        skill.clear();
        stage.clear();
        c.focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(c.focus, Qt::Key_Return);
        EXPECT_EQ(learnNew, c.learnNew);
        EXPECT_EQ(skill, c.skill);
        EXPECT_EQ(stage, c.stage);
    }
}

// Beside the sidebar in the default window, at every interface size and with a survey on offer:
// the button that Return presses (learn new) is in view as home opens, the survey's banner coming
// last on the page, and each tile and garden button shows its texts whole.
TEST(HomeCards, HomeHoldsTogetherBesideTheSidebarAtEverySize) {
    HomeInFrame at;
    QWidget &frame = at.frame;
    hqxthemekit::ThemeContext *context = at.context;
    home::HomePage *page = at.page;
    // A survey banner with its title, a two-line description and its button.
    auto *banner = new QWidget;
    banner->setFixedHeight(250);
    page->view()->setBanner(banner);
    frame.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->view()->isVisible(); }));
    for (const double scale : {1.0, 1.35, 1.5}) {
        SCOPED_TRACE(scale);
        context->setUiScale(scale);
        const QSize pane(1200 - (qRound(240 * scale) + 1), 735);
        frame.resize(pane);
        page->resize(pane);
        testsupport::settleLayouts();
        auto *button = page->view()->findChild<QWidget *>("learnNewButton");
        ASSERT_NE(button, nullptr);
        const QRect shown(button->mapTo(page, QPoint()), button->size());
        EXPECT_TRUE(page->rect().contains(shown)) << "at " << shown.y() << "+" << shown.height();
        for (const QLabel *label : page->view()->findChildren<QLabel *>()) {
            const QWidget *card = label->parentWidget();
            while (card && card->objectName() != "tile")
                card = card->parentWidget();
            if (!card || label->text().isEmpty())
                continue;
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_GE(card->width(), card->minimumSizeHint().width());
            EXPECT_GE(label->width(), label->sizeHint().width());
        }
    }
}

} // namespace

namespace {

// A new interface size restyles home in place: the same widgets (the focused one keeps the
// focus), each where home built at that size puts it, in the same font.
TEST(HomeSizes, ANewSizeRestylesThePageAsIfBuiltAtIt) {
    for (const auto &[from, to] : {std::pair{1.0, 1.5}, std::pair{1.5, 1.35}}) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        const auto open = [](HomeInFrame &at, double scale) {
            at.context->setUiScale(scale);
            at.frame.resize(960, 735);
            at.page->resize(960, 735);
            at.frame.show();
            return testsupport::waitUntil([&] { return at.page->view()->isVisible(); });
        };
        HomeInFrame changed;
        ASSERT_TRUE(open(changed, from));
        QApplication::setActiveWindow(&changed.frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&changed.frame));
        testsupport::settleLayouts();
        QPointer<QWidget> button = changed.page->view()->findChild<QWidget *>("learnNewButton");
        ASSERT_TRUE(button);
        button->setFocus(Qt::TabFocusReason);
        changed.context->setUiScale(to);
        testsupport::settleLayouts();
        ASSERT_TRUE(button) << "home was built again";
        EXPECT_TRUE(button->hasFocus());

        HomeInFrame built;
        ASSERT_TRUE(open(built, to));
        testsupport::settleLayouts();
        const auto want = testsupport::placedWidgets(built.page->view());
        const auto got = testsupport::placedWidgets(changed.page->view());
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << "widget " << i;
    }
}

} // namespace
