// Home over the real coordinator with the shipped sample content, in a window of the page's room
// in the default main window (1200 x 760 less the sidebar), offscreen:
//   HomeSizeChange    the interface size changed 100 -> 150 %, laid out and drawn, against a
//                     whole repaint of home at 150 % (target: ratio within 1.5)
//   HomeResizeFrame   one frame of a resize drag (resize, layout, paint) at 100 % and 150 %
//                     (target: within 8 ms)
//   PlainResizeFrame  the same drag over a plain window of a few labels, for reference
#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/ControlSize.h"
#include "Features/Home/HomePage.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeStyle.h"
#include "Support/PageTimes.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 960, kHeight = 760;

struct Home {
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("defaults.ini"), QSettings::IniFormat};
    std::shared_ptr<app::AppCoordinator> app;
    QWidget window;
    hqxthemekit::ThemeContext *context = new hqxthemekit::ThemeContext(&window);
    home::HomePage *page = nullptr;

    explicit Home(double scale) {
        hqxthemekit::ThemeStyle::apply(hqxthemekit::AppThemeDefinition::classicFallback());
        designsystem::ControlSizeStyle::install();
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = &defaults;
        o.clock = [] { return 1'700'000'000'000.0; };
        app = app::AppCoordinator::create(o);
        context->attach(&window);
        context->setUiScale(scale);
        page = new home::HomePage(app, nullptr, &window);
        (new QVBoxLayout(&window))->addWidget(page);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(kWidth, kHeight);
        window.show();
        QElapsedTimer waited;
        waited.start();
        while (!page->view()->isVisible() && waited.elapsed() < 10'000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        benchsupport::settle();
    }
};

void HomeSizeChange(benchmark::State &state) {
    Home home(1.0);
    if (!home.page->view()->isVisible()) {
        state.SkipWithError("home did not load");
        return;
    }
    benchsupport::sizeChange(state, &home.window, home.context, 1.0, 1.5);
}
BENCHMARK(HomeSizeChange)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void HomeResizeFrame(benchmark::State &state) {
    Home home(state.range(0) / 100.0);
    if (!home.page->view()->isVisible()) {
        state.SkipWithError("home did not load");
        return;
    }
    benchsupport::resizeFrames(state, &home.window, 700, kWidth, 8, kHeight);
}
BENCHMARK(HomeResizeFrame)
    ->Arg(100)
    ->Arg(150)
    ->UseManualTime()
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

void PlainResizeFrame(benchmark::State &state) {
    QWidget window;
    auto *box = new QVBoxLayout(&window);
    for (int i = 0; i < 12; ++i) {
        auto *label = new QLabel(QStringLiteral("A line of plain text that wraps where the window "
                                                "is narrow, number %1.")
                                     .arg(i));
        label->setWordWrap(true);
        box->addWidget(label);
    }
    window.resize(kWidth, kHeight);
    window.show();
    benchsupport::settle();
    benchsupport::resizeFrames(state, &window, 700, kWidth, 8, kHeight);
}
BENCHMARK(PlainResizeFrame)->UseManualTime()->Iterations(120)->Unit(benchmark::kMillisecond);

} // namespace
