// The statistics pane of a learner with a year of history, and the word garden of 20,000 items:
//   StatsOverviewRender  the overview's model built from the pane's inputs, its widgets rebuilt
//                        and the whole page painted, whole history shown, as after a change of
//                        range or filter: the aggregates of the saved record are kept (target
//                        < 50 ms)
//   StatsOverviewRenderAfterSave
//                        its baseline in the same run: the same pass with every input read
//                        anew, as after a save
//   GardenFilterSort     the garden's items of one skill filtered and sorted, per order and with
//                        a stage filter, over the plants kept from the saved state, as when the
//                        order, the filter, the skill or the selection changes: at 20,000 items
//                        (target < 10 ms) and at 80,000 (target: at most 4.5x the same order at
//                        20,000)
//   GardenAfterSave      the same pass after a save: the plants read anew from the saved state,
//                        then filtered and sorted
//   GardenMemoryWalk     its baseline in the same run: the saved memory walked once, reading
//                        the fields the garden reads and nothing else
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Stats/GardenModel.h"
#include "Features/Stats/StatsInputsFrom.h"
#include "Features/Stats/StatsOverview.h"
#include "Features/Stats/StatsViewModel.h"
#include "HQXThemeKit/ThemeContext.h"

namespace {

using apptypes::Skill;
using namespace features::stats;

constexpr double kNow = 1'750'000'000'000.0;
constexpr double kDay = 86'400'000.0;

void ensureApp() {
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}

// A year of study: most days one to three rounds of mixed skills, item memory and confusions.
void fillYear(apptypes::SaveData &s) {
    for (int day = 364; day >= 0; --day) {
        if (day % 7 == 3)
            continue;
        for (int r = 0; r < 1 + day % 3; ++r) {
            apptypes::Attempt a;
            a.id = std::to_string(day) + "-" + std::to_string(r);
            a.unit = "U03-v-u1";
            a.skill = Skill::allCases[std::size_t((day + r) % 7)];
            a.seconds = 120 + (day * 37 + r * 53) % 600;
            a.wpm = 20 + (day * 13) % 35;
            a.acc = 70 + (day * 7 + r) % 30;
            a.at = masteryv2::Date::fromUnixMs(kNow - day * kDay - r * 3'600'000.0);
            a.done = true;
            s.progress.history.push_back(a);
        }
    }
    for (int i = 0; i < 2000; ++i) {
        kqtyping::Stat st;
        st.n = 1 + i % 6;
        st.m = i % 5;
        st.d = double(i % 9) / 10;
        s.progress.memory["c:item" + std::to_string(i)] = st;
    }
    s.progress.keyConfusions = {{"a→s", 9}, {"e→r", 6}, {"i→o", 4}};
}

struct StatsWorld {
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("defaults.ini"), QSettings::IniFormat};
    std::shared_ptr<app::AppCoordinator> app;
    std::unique_ptr<QWidget> frame;
    StatsOverview *overview = nullptr;

    StatsWorld() {
        ensureApp();
        QDir().mkpath(dir.filePath("data"));
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = &defaults;
        o.clock = [] { return kNow; };
        app = app::AppCoordinator::create(o);
        app->update(fillYear);
        frame = std::make_unique<QWidget>();
        (new hqxthemekit::ThemeContext(frame.get()))->attach(frame.get());
        auto *box = new QVBoxLayout(frame.get());
        overview = new StatsOverview;
        box->addWidget(overview);
        frame->resize(1100, 2400);
    }
};

// One pass per iteration: inputs, model, widgets, paint.
template <class Inputs> void renderOverview(benchmark::State &state, Inputs inputs) {
    StatsWorld world;
    QPixmap canvas(world.frame->size());
    bool odd = false;
    // Once before: fonts and styles are loaded on the first paint of a run.
    world.overview->setModel(buildStatsViewModel(inputs(world)));
    world.frame->render(&canvas);
    for (auto _ : state) {
        StatsViewModel vm = buildStatsViewModel(inputs(world));
        // Two models that differ, so that each pass rebuilds the widgets.
        odd = !odd;
        if (odd)
            vm.week.goalText += " ";
        world.overview->setModel(vm);
        world.frame->layout()->activate();
        world.frame->render(&canvas);
        benchmark::DoNotOptimize(canvas);
    }
}

void StatsOverviewRender(benchmark::State &state) {
    std::unique_ptr<StatsAggregates> aggregates;
    renderOverview(state, [&](StatsWorld &world) {
        if (!aggregates)
            aggregates = std::make_unique<StatsAggregates>(*world.app);
        return aggregates->inputs(0, std::nullopt);
    });
}
BENCHMARK(StatsOverviewRender)->Unit(benchmark::kMillisecond);

void StatsOverviewRenderAfterSave(benchmark::State &state) {
    renderOverview(state,
                   [](StatsWorld &world) { return statsInputs(*world.app, 0, std::nullopt); });
}
BENCHMARK(StatsOverviewRenderAfterSave)->Unit(benchmark::kMillisecond);

struct GardenWorld {
    apptypes::SaveData save;
    appqueries::ItemTable items;
    appqueries::SkillCatalogs catalogs;

    explicit GardenWorld(int count) {
        ensureApp();
        static const char *const words[] = {"apple", "Banana", "cherry", "ăn",    "Đà Nẵng",
                                            "zebra", "Orange", "kiwi",   "mango", "lemon"};
        for (int i = 0; i < count; ++i) {
            const std::string ref = "c:" + std::to_string(i);
            kqcontent::LessonPack::Item item;
            item.ref = QString::fromStdString(ref);
            item.en =
                QString::fromUtf8(words[i % 10]) + QStringLiteral(" %1").arg(i * 7919 % count);
            item.vi = QStringLiteral("nghĩa %1").arg(i);
            items[ref] = item;
            kqtyping::Stat st;
            st.n = 1 + i % 6;
            st.m = i % 5;
            st.d = double(i * 37 % 100) / 100;
            st.nextAt = kNow + double(i % 5 - 2) * kDay;
            save.progress.memory[ref] = st;
        }
    }
};

struct GardenCase {
    GardenWorld world;
    appqueries::StudyData data{world.save, world.items, world.catalogs, nullptr, nullptr};
    SortMode mode;
    std::optional<int> filter;

    explicit GardenCase(const benchmark::State &state)
        : world(int(state.range(2))), mode(SortMode(state.range(0))),
          filter(state.range(1) ? std::optional<int>(int(state.range(1))) : std::nullopt) {}
};

void gardenArgs(benchmark::internal::Benchmark *b) {
    b->ArgNames({"sort", "stage", "items"})
        ->ArgsProduct({{int(SortMode::weakFirst), int(SortMode::dueFirst), int(SortMode::alpha)},
                       {0},
                       {20'000, 80'000}})
        ->Args({int(SortMode::alpha), 3, 20'000})
        ->Args({int(SortMode::alpha), 3, 80'000})
        ->Unit(benchmark::kMillisecond);
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void GardenFilterSort(benchmark::State &state) {
    const GardenCase c(state);
    // The first pass indexes the items (a new catalog) and reads the saved state, as the page
    // does; the passes measured choose over what it kept.
    const auto t0 = std::chrono::steady_clock::now();
    const GardenPlants plants(c.data, GardenIndex::make(c.data));
    benchmark::DoNotOptimize(filteredItems(plants, Skill::vocab, c.filter, c.mode, kNow, {}));
    state.counters["first_pass_ms"] = msSince(t0);
    for (auto _ : state) {
        auto items = filteredItems(plants, Skill::vocab, c.filter, c.mode, kNow, {});
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(GardenFilterSort)->Apply(gardenArgs);

void GardenAfterSave(benchmark::State &state) {
    const GardenCase c(state);
    const auto index = GardenIndex::make(c.data);
    benchmark::DoNotOptimize(GardenPlants(c.data, index));
    for (auto _ : state) {
        const GardenPlants plants(c.data, index);
        auto items = filteredItems(plants, Skill::vocab, c.filter, c.mode, kNow, {});
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(GardenAfterSave)->Apply(gardenArgs);

void GardenMemoryWalk(benchmark::State &state) {
    const GardenWorld world(int(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        for (const auto &[ref, stat] : world.save.progress.memory)
            sum += double(ref.size() + std::size_t(stat.m)) + stat.d + stat.nextAt.value_or(0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(GardenMemoryWalk)
    ->ArgName("items")
    ->Arg(20'000)
    ->Arg(80'000)
    ->Unit(benchmark::kMillisecond);

} // namespace
