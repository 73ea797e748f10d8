// The home and skill pages over the real coordinator whose content is a catalog of 100 vocabulary
// units in 20 sealed lesson packs (10 items a unit), with some progress:
//   SkillPageRefresh   the vocab page's model rebuilt and shown after a change (target < 16 ms)
//   HomeViewModelWarm  the home page's view model built from the coordinator (target < 16 ms)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "App/Coordinator/AppCoordinator.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Features/Home/HomeInputsFrom.h"
#include "Features/Home/HomeViewModel.h"
#include "KQContent/PackStore.h"
#include "Features/SkillPage/SkillPage.h"

namespace {

// 20 lessons of 5 units make 100 units, and 10 items in each make 1000. The check in
// SkillPageRefresh counts on at least 100 rows, so a smaller catalog here would fail it.
constexpr int kLessons = 20;
constexpr int kUnitsPerLesson = 5;
constexpr int kItemsPerUnit = 10;

QByteArray bytes(const nlohmann::json &j) {
    return QByteArray::fromStdString(j.dump());
}

// Writes a made-up course into a temporary pack store, opens a coordinator on it and records some
// progress. The packs must be on disk before the coordinator is created.
struct World {
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("defaults.ini"), QSettings::IniFormat};
    std::shared_ptr<app::AppCoordinator> app;
    std::unique_ptr<QWidget> root;

    World() {
        static int argc = 1;
        static char name[] = "bench";
        static char *argv[] = {name, nullptr};
        // Made only when no application exists yet, and never deleted, so that widgets can be used
        // until the process ends. The static argc and argv have to live as long.
        if (!qApp)
            new QApplication(argc, argv);
        const QString data = dir.filePath("data");
        QDir().mkpath(data);
        // Left empty and given to the coordinator as its shipped packs, so that the course comes
        // from the store written below.
        QDir().mkpath(dir.filePath("no-shipped-packs"));
        kqcontent::SymmetricKey key{};
        // The packs are written with this key and the coordinator gets the same one as packKey;
        // the two must match for the packs to be opened.
        key.fill(7);
        const kqcontent::PackStore store(QDir(data).filePath("packs"), key);

        nlohmann::json catalog = {{"version", 1},
                                  {"course", {{"id", "bench"}, {"lang", "en"}, {"title", "Bench"}}},
                                  {"lessons", nlohmann::json::array()}};
        for (int l = 1; l <= kLessons; ++l) {
            const std::string lesson = "V" + std::to_string(l);
            nlohmann::json info = {{"id", lesson},
                                   {"level", l <= 10 ? "A1" : "B1"},
                                   {"title", "Lesson " + std::to_string(l)},
                                   {"units", nlohmann::json::array()}};
            // Each lesson is described twice: info goes into the catalog with titles and item
            // counts, pack holds the items themselves. Lesson and unit ids must agree between the
            // two.
            nlohmann::json pack = {
                {"id", lesson}, {"level", info["level"]}, {"units", nlohmann::json::array()}};
            for (int u = 1; u <= kUnitsPerLesson; ++u) {
                const std::string unit = lesson + "-u" + std::to_string(u);
                info["units"].push_back(
                    {{"id", unit}, {"title", "Unit " + unit}, {"count", kItemsPerUnit}});
                nlohmann::json segs = nlohmann::json::array();
                for (int i = 1; i <= kItemsPerUnit; ++i) {
                    // Ids are nested, so the first item of all is V1-u1-w1 with the ref
                    // c:V1-u1-w1. The progress entries further down spell out the same form by
                    // hand and would miss their items if it changed.
                    const std::string word = unit + "-w" + std::to_string(i);
                    segs.push_back({{"ref", "c:" + word},
                                    {"en", "word " + word},
                                    {"vi", "từ " + word},
                                    {"ipa", "wɜːd"}});
                }
                pack["units"].push_back({{"id", unit}, {"title", "Unit " + unit}, {"segs", segs}});
            }
            catalog["lessons"].push_back(info);
            store.write(QString::fromStdString("lessons/" + lesson + ".json"), bytes(pack));
        }
        store.write("catalog.json", bytes(catalog));

        app::AppCoordinator::Options o;
        o.dir = data;
        o.packs = dir.filePath("no-shipped-packs");
        o.packKey = key;
        o.defaults = &defaults;
        // A fixed time keeps figures that depend on the date the same from run to run.
        o.clock = [] { return 1'700'000'000'000.0; };
        app = app::AppCoordinator::create(o);
        // A third of the first half met, at every stage.
        app->update([](apptypes::SaveData &s) {
            // Lessons 1 to 10, first unit only, items 1, 4, 7 and 10: 40 entries in all. The
            // formula gives these four items the stages 2, 5, 3 and 1.
            for (int l = 1; l <= kLessons / 2; ++l)
                for (int i = 1; i <= kItemsPerUnit; i += 3)
                    s.manualMastery["c:V" + std::to_string(l) + "-u1-w" + std::to_string(i)] =
                        1 + i % 5;
        });
        root = std::make_unique<QWidget>();
        (new hqxthemekit::ThemeContext(root.get()))->attach(root.get());
    }
};

// Built on the first call and shared by both benchmarks, so the course is written only once and
// outside the timed loops. Progress changed by one benchmark stays for the other.
World &world() {
    static World w;
    return w;
}

// Times the saved change and the refresh of the page together. The page itself is built once,
// before the loop.
void SkillPageRefresh(benchmark::State &state) {
    World &w = world();
    skillpage::SkillPage page(w.app, apptypes::Skill::vocab, nullptr);
    page.resize(1100, 900);
    if (page.view()->rowWidgets().size() < 100)
        state.SkipWithError("the catalog's units are not on the page");
    int stage = 1;
    for (auto _ : state) {
        // One figure changes, as after a finished turn.
        w.app->update([&](apptypes::SaveData &s) { s.manualMastery["c:V1-u1-w2"] = stage; });
        // Runs through 1, 2, 3, 4, 5 and back to 1, so each pass stores a value different from the
        // last and the refresh has a real change to show.
        stage = stage % 5 + 1;
        page.refresh();
    }
}
BENCHMARK(SkillPageRefresh)->Unit(benchmark::kMillisecond);

void HomeViewModelWarm(benchmark::State &state) {
    World &w = world();
    // One build before the loop takes the costs that arise only the first time, so that the passes
    // measure the warm case.
    benchmark::DoNotOptimize(home::buildHomeViewModel(home::homeInputs(*w.app)));
    for (auto _ : state)
        benchmark::DoNotOptimize(home::buildHomeViewModel(home::homeInputs(*w.app)));
}
BENCHMARK(HomeViewModelWarm)->Unit(benchmark::kMillisecond);

} // namespace
