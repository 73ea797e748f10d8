// The welcome screen over the real coordinator in a temporary folder, and the end of onboarding
// as the saved state keeps it.
#include "Features/Onboarding/WelcomeView.h"

#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

#include "App/AppServices/UILanguage.h"
#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/BigButton.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/ThemeContext.h"
#include "support/EventLoop.h"
#include "support/InterfaceSizes.h"

namespace {

using onboarding::WelcomeModel;
using onboarding::WelcomeView;

// A language is stored only when it differs from the running one: running "vi" and choosing "en"
// gives "en", while choosing "vi" gives nothing to store.
TEST(WelcomeModelTest, LanguageChoice) {
    struct Case {
        const char *name;
        std::string running;
        std::string chosen;
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        {"the running language restarts nothing", "vi", "vi", std::nullopt},
        {"English while in Vietnamese", "vi", "en", "en"},
        {"Vietnamese while in English", "en", "vi", "vi"},
        {"the running English again", "en", "en", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(onboarding::languageToStore(c.running, c.chosen), c.stored);
    }
    // An empty list falls back to "vi"; with "en" ahead of "vi" the answer is "en".
    EXPECT_EQ(onboarding::runningLanguage({}), "vi");
    EXPECT_EQ(onboarding::runningLanguage({"en", "vi"}), "en");
}

// The brand mark as the window shows it: 92 points square.
class MarkStandIn : public QWidget {
public:
    MarkStandIn() {
        // When the theme context reports a change, the layout has to ask for the size hint again.
        // Without this call the mark would keep the size of the old scale.
        new hqxthemekit::ThemeContextTracker(this, [this](auto *) { updateGeometry(); });
    }
    QSize sizeHint() const override {
        // The edge follows the interface scale and is rounded to whole pixels: at 1.25 it is 92 ×
        // 1.25 = 115.
        const int edge = qRound(92 * hqxthemekit::ThemeContext::of(this)->uiScale());
        return {edge, edge};
    }
};

// Members are destroyed in reverse order, and the order matters: the view goes before the
// coordinator, and the coordinator before the settings it was given as a plain pointer. The
// temporary folder goes last.
struct WelcomeViewTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    std::shared_ptr<app::AppCoordinator> app;
    std::unique_ptr<WelcomeView> view;
    int relaunches = 0;
    QObject receiver;

    // The request signal belongs to an object outside the fixture. Using receiver as the context
    // ends the connection with the fixture, so the lambda never runs with a dead this pointer. The
    // signal is only counted here; nothing restarts.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The program's one restart path, as the running program hears it.
        QObject::connect(&appservices::UILanguage::requests(),
                         &appservices::RelaunchRequests::relaunchRequested, &receiver,
                         [this] { ++relaunches; });
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        open();
    }

    QString dataDir() const { return dir.filePath("data"); }
    // Uses the same folder and settings on each call, so a second call stands for the next start
    // of the program and finds what the first one saved.
    void open() {
        QDir().mkpath(dataDir());
        app::AppCoordinator::Options o;
        o.dir = dataDir();
        o.defaults = defaults.get();
        app = app::AppCoordinator::create(o);
    }
    // The running language is passed in and not read from the settings, so a test can play a
    // program already running in English. The events are processed before returning because the
    // tests read positions and sizes straight away.
    void show(const std::string &running = "vi") {
        view = std::make_unique<WelcomeView>(WelcomeModel(app, defaults.get(), running),
                                             new MarkStandIn);
        view->resize(1100, 760);
        view->show();
        QCoreApplication::processEvents();
    }
    // Clicks the middle of the segment whose option carries the value; rects and options are
    // matched by index. A value that no option has clicks nothing and reports nothing, so the
    // caller's own checks must notice it.
    void pick(const QString &value) {
        auto *picker = view->languagePicker();
        const auto rects = picker->segmentRectsNow();
        for (int i = 0; i < picker->options().size(); ++i)
            if (picker->options()[i].first.toString() == value)
                QTest::mouseClick(picker, Qt::LeftButton, {}, rects[i].center().toPoint());
    }
};

TEST_F(WelcomeViewTest, NewProfileOpensOnWelcomeAndReturnStartsTheTryOut) {
    EXPECT_EQ(app->screen(), app::Screen::welcome());
    show();
    const QImage shot = view->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (qEnvironmentVariableIsSet("QW_SCREENSHOT"))
        shot.save(qEnvironmentVariable("QW_SCREENSHOT"));
    EXPECT_TRUE(view->startButton()->isVisible());
    EXPECT_TRUE(view->languagePicker()->isVisible());
    EXPECT_EQ(view->languagePicker()->selection().toString(), "vi");

    // The key goes to the view itself and not to the button, so this covers the view's own
    // handling of Return.
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(app->screen(), app::Screen::trial());

    // Only the coordinator is put back; the same view stays and must be able to start the try-out
    // a second time.
    app->setScreen(app::Screen::welcome());
    QTest::mouseClick(view->startButton(), Qt::LeftButton);
    EXPECT_EQ(app->screen(), app::Screen::trial());
    // Starting the try-out does not count as finishing onboarding.
    EXPECT_FALSE(app->save().onboarded);
}

// In the default window at every interface size each benefit shows its whole text, nothing stands
// on its neighbour and the start button is in view.
TEST_F(WelcomeViewTest, TheScreenHoldsTogetherAtEveryScale) {
    show();
    testsupport::atEveryInterfaceSize(view.get(), [this](double scale) {
        // Positions are compared in the view's coordinates, because the labels and the button may
        // have different parents.
        const auto top = [this](QWidget *w) { return w->mapTo(view.get(), QPoint()).y(); };
        // Starts at the lowest int so that the first benefit passes wherever it stands.
        int below = std::numeric_limits<int>::min();
        for (QLabel *detail : view->benefitDetails()) {
            // heightForWidth is the height the wrapped text needs at the label's present width; a
            // lower label would cut off its last lines.
            EXPECT_GE(detail->height(), detail->heightForWidth(detail->width()))
                << detail->text().toStdString();
            // Each benefit must start at or below the end of the one before. With a top of 100 and
            // a height of 40, below becomes 140, and the next top may be 140 but not 139.
            EXPECT_GE(top(detail), below);
            below = top(detail) + detail->height();
        }
        // The button that Return presses is in view as the screen opens, below the benefits
        // or, where the column would run below the window, beside them.
        const QRect button(view->startButton()->mapTo(view.get(), QPoint()),
                           view->startButton()->size());
        EXPECT_TRUE(view->rect().contains(button))
            << "the start button at " << button.y() << "+" << button.height();
        // Beside the benefits the button may stand higher than their end, so the order from top to
        // bottom is checked only for the single column.
        if (!view->sideBySide()) {
            EXPECT_GE(top(view->startButton()), below);
        }
        // At 100 % the column fits the default window as it is.
        if (scale == 1.0) {
            EXPECT_FALSE(view->sideBySide());
        }
        // A column that is too tall could squeeze the button; its full hint height shows that it
        // did not.
        EXPECT_EQ(view->startButton()->height(), view->startButton()->sizeHint().height());
        EXPECT_EQ(view->height(), 735);
        // The language control keeps its whole size in its corner.
        auto *picker = view->languagePicker();
        EXPECT_EQ(picker->size(), picker->sizeHint());
        // QRect::right() is left + width - 1, hence the extra 1. At scale 1.25 the margin is 25
        // pixels, so the right edge is the view's width less 26.
        EXPECT_EQ(picker->geometry().right(), view->width() - qRound(20 * scale) - 1);
    });
}

TEST_F(WelcomeViewTest, LanguagePickerStoresAndRestartsOnlyForAnotherLanguage) {
    show("vi");
    pick("vi");
    EXPECT_EQ(relaunches, 0);
    EXPECT_FALSE(defaults->contains("uiLanguage"));

    // Another language does both things: it writes the setting and raises exactly one restart
    // request.
    pick("en");
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(defaults->value("uiLanguage").toString(), "en");
    // The picker keeps showing the running language until the restart applies the new one.
    EXPECT_EQ(view->languagePicker()->selection().toString(), "vi");

    // A new view with "en" as the running language plays the restarted program. The counter is not
    // reset, so 1 below means that no further request came.
    view.reset();
    show("en");
    EXPECT_EQ(view->languagePicker()->selection().toString(), "en");
    pick("en");
    EXPECT_EQ(relaunches, 1);
}

TEST_F(WelcomeViewTest, FinishingOnboardingIsSavedAndTheNextStartOpensMain) {
    show();
    QTest::keyClick(view.get(), Qt::Key_Return);
    app->finishOnboarding("B1", false);
    EXPECT_EQ(app->screen(), app::Screen::main());
    // A failed write shows up here, and not later as a puzzling screen after reopening.
    ASSERT_TRUE(app->flush());
    // back() on an empty queue is undefined, so this has to stop the test. The newest record is
    // the one that finishing has just added.
    ASSERT_FALSE(app->funnel().queue().empty());
    const auto &record = app->funnel().queue().back();
    EXPECT_EQ(record.event, "onboarding_complete");
    // The whole map is compared, so an additional property would fail as well as a wrong level.
    EXPECT_EQ(record.props, (std::map<std::string, std::string>{{"level", "B1"}}));

    // The view works over the coordinator, so it goes first. Both are dropped before open()
    // creates a second coordinator on the same folder, and what is checked afterwards therefore
    // comes from the saved state.
    view.reset();
    app.reset();
    ASSERT_TRUE(QFileInfo::exists(QDir(dataDir()).filePath("vocab.sqlite")));
    open();
    EXPECT_TRUE(app->save().onboarded);
    EXPECT_EQ(app->save().progress.startLevel, "B1");
    EXPECT_EQ(app->screen(), app::Screen::main());
}

// With true as the second argument finishing leads to a typing screen, where false leads to main.
// The unit need only be named, so the test does not depend on which one the content puts first.
TEST_F(WelcomeViewTest, FinishingWithTheFirstLessonOpensTheNextUnit) {
    app->finishOnboarding("A1", true);
    EXPECT_TRUE(app->save().onboarded);
    EXPECT_EQ(app->screen().kind, app::Screen::Kind::typing);
    EXPECT_FALSE(app->screen().unit.empty());
}

} // namespace
