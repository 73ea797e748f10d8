// The vocabulary page over the real coordinator with the shipped sample content, in a window of
// the page's room in the default main window (1200 x 760 less the sidebar), offscreen:
//   SkillPageSizeChange  the interface size changed 100 -> 150 %, laid out and drawn, against a
//                        whole repaint of the page at 150 % (target: ratio within 1.5)
#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/ControlSize.h"
#include "Features/SkillPage/SkillPage.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeStyle.h"
#include "Support/PageTimes.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

void SkillPageSizeChange(benchmark::State &state) {
    hqxthemekit::ThemeStyle::apply(hqxthemekit::AppThemeDefinition::classicFallback());
    designsystem::ControlSizeStyle::install();
    QTemporaryDir dir;
    QSettings defaults(dir.filePath("defaults.ini"), QSettings::IniFormat);
    app::AppCoordinator::Options o;
    o.dir = dir.filePath("data");
    o.defaults = &defaults;
    o.clock = [] { return 1'700'000'000'000.0; };
    auto app = app::AppCoordinator::create(o);
    QWidget window;
    auto *context = new hqxthemekit::ThemeContext(&window);
    context->attach(&window);
    auto *page = new skillpage::SkillPage(app, apptypes::Skill::vocab, nullptr, &window);
    (new QVBoxLayout(&window))->addWidget(page);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    window.resize(960, 760);
    window.show();
    page->refresh();
    benchsupport::settle();
    if (page->view()->rowWidgets().empty()) {
        state.SkipWithError("the page shows no units");
        return;
    }
    benchsupport::sizeChange(state, &window, context, 1.0, 1.5);
}
BENCHMARK(SkillPageSizeChange)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
