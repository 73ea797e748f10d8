// Renders the try-out and the placement result in the light and the dark classic theme to PNG
// files, for looking at them. Runs only when QW_SCREENSHOT_DIR names a folder.
#include <QDir>
#include <QGridLayout>
#include <QTest>

#include "Features/Onboarding/PlacementView.h"
#include "Features/Onboarding/TrialView.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "OnboardingFixture.h"
#include "support/LearnerKeys.h"
#include "support/ScriptedLearner.h"

namespace {

// The empty subclass gives the test a suite name of its own and keeps the fixture's app, timers
// and wallMs, which the clocks below read.
struct OnboardingScreenshots : onboardingtest::OnboardingFixture {};

TEST_F(OnboardingScreenshots, TryOutAndPlacement) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QW_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);
    const auto themes = hqxthemekit::AppThemeDefinition::loadCatalog(std::nullopt, {});
    const auto classic =
        std::find_if(themes.begin(), themes.end(), [](const auto &t) { return t.id == "classic"; });
    // The iterator is dereferenced for every picture, so a catalog without "classic" has to stop
    // the test here.
    ASSERT_NE(classic, themes.end());

    for (const bool dark : {false, true}) {
        for (const QString page : {"trial", "placement"}) {
            // Each picture gets a window of its own, so no theme or page state carries over. Two
            // modes times two pages give four files, from trial-light.png to placement-dark.png.
            QWidget window;
            auto *context = new hqxthemekit::ThemeContext(&window);
            context->setTheme(classic->resolved(dark, std::nullopt));
            context->attach(&window);
            auto *grid = new QGridLayout(&window);
            grid->setContentsMargins(0, 0, 0, 0);
            // The background and the page share cell (0, 0). The widget added later lies on top,
            // so the background has to go in first.
            grid->addWidget(new hqxthemekit::ThemedBackgroundLayer(nullptr, false), 0, 0);
            onboarding::TrialView *trial = nullptr;
            if (page == "trial") {
                onboarding::TrialModel::Options o;
                // Both clocks read timers.nowMs, so time on the try-out moves only when the loops
                // below advance it.
                o.monotonic = [this] { return timers.nowMs; };
                o.scheduler = timers.scheduler();
                o.clock = [this] { return wallMs + timers.nowMs; };
                trial = new onboarding::TrialView(app, o);
                grid->addWidget(trial, 0, 0);
            } else {
                grid->addWidget(new onboarding::PlacementView(app, 31, 94), 0, 0);
            }
            window.resize(1200, 760);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            if (trial) {
                trial->activate();
                study::StudyStore *store = trial->model().store();
                ASSERT_TRUE(store);
                // The keys take 44 × 140 + 90 = 6250 ms and the idle loop after them 60 × 250 =
                // 15000 ms. That makes 21.25 s, well short of the full minute, so the time-out
                // does not come before the picture is taken.
                for (int i = 0; i < 45; ++i) {
                    // The key is worked out from the store's phase and typing as the previous key
                    // left them, so it cannot be prepared before the loop.
                    QKeyEvent key = testsupport::keyFor(
                        testsupport::nextInput(store->phase(), store->typing()));
                    QApplication::sendEvent(trial->pad(), &key);
                    timers.advance(i == 10 ? 90 : 140);
                }
                for (int i = 0; i < 60; ++i)
                    timers.advance(250);
            }
            // Lets the event loop deliver pending layout and paint events before the window is
            // grabbed.
            QTest::qWait(20);
            window.grab().save(
                QDir(out).filePath(QStringLiteral("%1-%2.png").arg(page, dark ? "dark" : "light")));
        }
    }
}

} // namespace
