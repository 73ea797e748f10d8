// The program's feedback bridge: its configuration once per process, the language rule, the
// user and screen it reports, the appearance from a theme, and the home banner under a test host.
#include "Features/Feedback/QuenwickFeedbackBridge.h"
#include "Features/Feedback/QuenwickHomeFeedbackBanner.h"

#include "App/Coordinator/AppCoordinator.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QLayout>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using apptypes::Skill;
using features::feedback::QuenwickFeedbackBridge;

namespace {

struct BridgeTest : ::testing::Test {
    // The order of these members matters: the coordinator is given a plain pointer to the
    // settings, and the settings file lies in the folder, so they must be destroyed as app,
    // defaults, dir.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    std::shared_ptr<app::AppCoordinator> app;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        QDir().mkpath(dir.filePath("data"));
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = defaults.get();
        app = app::AppCoordinator::create(o);
    }
};

// First in this file: the process-wide configuration is still absent here.
TEST_F(BridgeTest, UnderATestHostTheHomeBannerNeitherConfiguresNorFetches) {
    // This variable is what makes the process count as a test host.
    qputenv("XCTestConfigurationFilePath", "/tmp/test-host");
    {
        // The inner block destroys the banner while the variable is still set.
        features::feedback::QuenwickHomeFeedbackBanner banner(*app);
        EXPECT_TRUE(banner.isHidden()) << "nothing to show takes no space";
        testsupport::settle(100);
        // Shown by hand as well, so that neither building nor showing the banner sets up the
        // store.
        banner.show();
        testsupport::settle(100);
        EXPECT_FALSE(QuenwickFeedbackBridge::isConfigured());
        EXPECT_FALSE(hqxfeedbackkit::FeedbackStore::shared().configuration());
    }
    // Removed again because the tests below run in the same process and need the bridge to
    // configure. The checks above are all EXPECT, so a failed one still reaches this line.
    qunsetenv("XCTestConfigurationFilePath");
}

TEST_F(BridgeTest, HomeBannerIsInsetLikeTheCards) {
    hqxthemekit::ThemedCard card;
    card.resize(600, 200);
    // The face is the part of the card inside its outer room. If it ran from 8 to 592 on this 600
    // wide card, the banner's left and right margins would both have to be 8.
    const QRectF face = card.faceRect();
    ASSERT_GT(face.left(), 0) << "the theme's cards keep room around their faces";
    // Built but not shown: the next test counts the first configuration of the process, so this
    // one must leave the store without one.
    features::feedback::QuenwickHomeFeedbackBanner banner(*app);
    const QMargins margins = banner.layout()->contentsMargins();
    EXPECT_EQ(margins.left(), qRound(face.left()));
    EXPECT_EQ(margins.right(), qRound(card.width() - face.right()));
    EXPECT_EQ(margins.top(), qRound(face.top()));
}

TEST_F(BridgeTest, ConfiguresOncePerProcess) {
    auto &store = hqxfeedbackkit::FeedbackStore::shared();
    int installs = 0;
    // Connected before the first configure call, so the count covers both calls. It would stay 0
    // if an earlier test had already configured the process.
    QObject::connect(&store, &hqxfeedbackkit::FeedbackStore::configurationChanged,
                     [&] { ++installs; });
    QuenwickFeedbackBridge::configure(*app);
    QuenwickFeedbackBridge::configure(*app);
    EXPECT_TRUE(QuenwickFeedbackBridge::isConfigured());
    EXPECT_EQ(installs, 1);
    const auto &c = store.configuration();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->appId, QuenwickFeedbackBridge::appId);
    EXPECT_EQ(c->maxAttachments, 2);
    EXPECT_TRUE(c->showRatingInFeedback);
    ASSERT_EQ(c->categories.size(), 4u);
    EXPECT_EQ(c->categories[1].id, "content");
    EXPECT_EQ(c->categories[1].titleVi, "Nội dung & Phát âm");
    EXPECT_EQ(c->categories[3].systemImage, "ellipsis.bubble");
    // Both providers are functions, called here to see what they report for the app as it now
    // stands.
    EXPECT_FALSE(c->userProvider()) << "signed out";
    EXPECT_EQ(c->contextProvider().metadata.at("signed_in"), "false");
    EXPECT_TRUE(c->screenshotProvider);
}

TEST(BridgeRulesTest, InterfaceLanguage) {
    struct Case {
        const char *name;
        std::string launched;
        QStringList languages;
        bool english;
    };
    // An explicit "en" or "vi" wins over the system's languages. "system" goes by the first
    // language in the list, so vi-VN before en-US is Vietnamese, and the region does not matter:
    // en-GB is English. An empty list and an unknown setting such as "fr" both end as Vietnamese,
    // even with en-US first.
    const Case cases[] = {
        {"en", "en", {"vi-VN"}, true},
        {"vi", "vi", {"en-US"}, false},
        {"system, Vietnamese first", "system", {"vi-VN", "en-US"}, false},
        {"system, English", "system", {"en-GB"}, true},
        {"system, no languages", "system", {}, false},
        {"anything else", "fr", {"en-US"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuenwickFeedbackBridge::isEnglish(c.launched, c.languages), c.english);
    }
}

TEST_F(BridgeTest, ContextOfEveryScreen) {
    using app::Pane;
    using app::Screen;
    // The pane is left empty for screens that have none, and the last field holds just the
    // metadata particular to that screen.
    struct Case {
        Screen screen;
        std::optional<Pane> pane;
        QString name;
        std::map<QString, QString> more;
    };
    // The reported names are not all those of the enum: the theme pane is "ThemeStudio". The two
    // numbers of the placement screen do not appear in its metadata.
    const Case cases[] = {
        {Screen::typing("u1", Skill::grammar),
         {},
         "Typing",
         {{"unit", "u1"}, {"skill", "grammar"}}},
        {Screen::result("u2", Skill::prompt), {}, "Result", {{"unit", "u2"}, {"skill", "prompt"}}},
        {Screen::speaking("u3"), {}, "Speaking", {{"unit", "u3"}}},
        {Screen::placement(30, 90), {}, "Placement", {}},
        {Screen::welcome(), {}, "Welcome", {}},
        {Screen::trial(), {}, "Trial", {}},
        {Screen::race(), {}, "Race", {}},
        {Screen::main(),
         Pane{Pane::Kind::skill, Skill::listening},
         "Skill",
         {{"skill", "listening"}}},
        {Screen::main(), Pane{Pane::Kind::home}, "Home", {}},
        {Screen::main(), Pane{Pane::Kind::compete}, "Compete", {}},
        {Screen::main(), Pane{Pane::Kind::stats}, "Stats", {}},
        {Screen::main(), Pane{Pane::Kind::theme}, "ThemeStudio", {}},
        {Screen::main(), Pane{Pane::Kind::account}, "Account", {}},
        {Screen::main(), Pane{Pane::Kind::settings}, "Settings", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        app->setScreen(c.screen);
        // The section is set after the screen, since the panes in the table belong to the main
        // screen.
        if (c.pane)
            app->setSection(*c.pane);
        const auto context = QuenwickFeedbackBridge::context(*app, "aurora");
        EXPECT_EQ(context.screen, c.name);
        // Whole maps are compared, so an extra key fails as surely as a missing one. For typing,
        // the full set is unit u1, skill grammar, theme aurora and signed_in false.
        std::map<QString, QString> expected = c.more;
        expected["theme"] = "aurora";
        expected["signed_in"] = "false";
        EXPECT_EQ(context.metadata, expected);
    }
}

TEST_F(BridgeTest, SignedInUser) {
    // Signing in on the app is enough; the bridge is handed the app and reads the user from it.
    app->signIn(kqprogress::AuthResult{"tok", {"acc-7", "mai@example.vn"}});
    const auto user = QuenwickFeedbackBridge::user(*app);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->userId, "acc-7");
    EXPECT_EQ(user->email, "mai@example.vn");
    // Compared with the app's own answer, so the test holds no copy of how a display name is
    // chosen.
    EXPECT_EQ(user->displayName, QString::fromStdString(app->displayName()));
    EXPECT_EQ(QuenwickFeedbackBridge::context(*app, "classic").metadata.at("signed_in"), "true");
}

TEST(BridgeRulesTest, AppearanceFromATheme) {
    auto theme = hqxthemekit::AppThemeDefinition::classicFallback();
    theme.radius.card = 24;
    theme.radius.button = 8;
    // Eight digits put alpha first, so this is opaque 33 66 99, whereas the QColor constructor
    // below takes alpha last.
    theme.color.accent = "#FF336699";
    theme.color.bg = "#101820";
    const auto a = QuenwickFeedbackBridge::appearance(theme, 1.25);
    // A card radius of 24 comes out as 18, while the 12 further down passes unchanged.
    EXPECT_EQ(a.cardRadius, 18);
    // The button radius stays 8 at a scale of 1.25: the scale is handed on separately and not
    // multiplied in.
    EXPECT_EQ(a.controlRadius, 8);
    EXPECT_EQ(a.scale, 1.25);
    EXPECT_EQ(a.background, QColor(0x10, 0x18, 0x20));
    EXPECT_EQ(a.accent, QColor(0x33, 0x66, 0x99, 0xFF));
    EXPECT_EQ(a.warning, theme.color.warningColor());
    EXPECT_FALSE(a.titleFontName);
    EXPECT_FALSE(a.bodyFontName);
    // Now the button radius is larger than the card's: 20 comes out as 12, and the card keeps its
    // 12.
    theme.radius.card = 12;
    theme.radius.button = 20;
    const auto b = QuenwickFeedbackBridge::appearance(theme, 1.0);
    EXPECT_EQ(b.cardRadius, 12);
    EXPECT_EQ(b.controlRadius, 12);
}

} // namespace
