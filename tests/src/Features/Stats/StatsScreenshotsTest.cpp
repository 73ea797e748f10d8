// Renders the statistics overview and the word garden with a year of synthetic history to PNG
// files, light and dark, wide and narrow, for looking at them. Runs only when QW_SCREENSHOT_DIR
// names a folder.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include "Features/Stats/StatsPage.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeDefinition.h"
#include "StatsFixture.h"

namespace {

using apptypes::Skill;
using statstest::StatsFixture;

// Without the folder variable the test is reported as skipped, not passed. A full run writes eight
// PNGs: two themes, two widths and two tabs.
TEST_F(StatsFixture, Screenshots) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QW_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);

    const auto refs = app->unitRefs(*app->sampleUnitID(Skill::vocab), Skill::vocab);
    app->update([&](apptypes::SaveData &s) {
        // The synthetic year is anchored three hours before the fixture's now.
        s.progress.history = statstest::yearOfHistory(now - 3 * 3'600'000.0);
        s.progress.baselineCpm = 182;
        s.progress.keyConfusions = {{"a→s", 9}, {"e→r", 6}, {"i→o", 4}, {"n→m", 2}};
        s.prefs.goalMinutes = 15;
        // Different moduli keep the fields from moving in step. Item 7, for example, gets n 2, m
        // 2, d 0, no fluency, a 3.5 day interval and a nextAt of exactly now.
        for (std::size_t i = 0; i < refs.size(); ++i) {
            kqtyping::Stat st;
            st.n = 1 + std::int64_t(i % 6);
            st.m = std::int64_t(i % 5);
            st.d = double(i % 7) / 8.0;
            // Odd items keep fluency and targetHint unset, so the pictures include records of both
            // kinds.
            if (i % 2 == 0) {
                st.fluency = 0.5 + double(i % 4) / 10.0;
                st.targetHint = std::int64_t(i % 6);
            }
            st.intervalDays = double(i % 4) + 0.5;
            // i % 3 puts nextAt one day ago, now or one day ahead.
            st.nextAt = now + (double(i % 3) - 1) * 86'400'000.0;
            s.progress.memory[refs[i]] = st;
            // Entries are dated now, two days ago and four days ago, pushed newest first. Only the
            // newest carries the manual edit text and a true last flag.
            for (int h = 0; h < 3; ++h)
                s.masteryHistory[refs[i]].push_back(
                    {"h" + std::to_string(i) + "-" + std::to_string(h),
                     masteryv2::Date::fromUnixMs(now - h * 2 * 86'400'000.0), int(st.m),
                     int(st.m) + 1, h == 0 ? "Bạn sửa 2 → 3 bằng Alt+3" : "gõ đúng, không gợi ý",
                     h == 0});
        }
    });

    const auto themes = hqxthemekit::AppThemeDefinition::loadCatalog(std::nullopt, {});
    for (const QString id : {"classic", "aurora"}) {
        const auto it =
            std::find_if(themes.begin(), themes.end(), [&](const auto &t) { return t.id == id; });
        // Stops the test before the end iterator is dereferenced below.
        ASSERT_NE(it, themes.end());
        context->setTheme(it->resolved(std::nullopt, std::nullopt));
        for (const QSize size : {QSize(1200, 2600), QSize(720, 3200)}) {
            for (const auto tab : {app::StatsTab::overview, app::StatsTab::garden}) {
                app->setStatsTab(tab);
                // A new frame per picture. The layout reparents the page to it, so the page,
                // created without a parent, is deleted with the frame at the end of each pass.
                auto frame = std::make_unique<QWidget>();
                context->attach(frame.get());
                // As the window's scene host tints the standard controls.
                frame->setPalette(hqxthemekit::themePalette(context->theme(), frame->palette()));
                auto *box = new QVBoxLayout(frame.get());
                box->setContentsMargins(0, 0, 0, 0);
                auto *page = new features::stats::StatsPage(app, nullptr);
                box->addWidget(page);
                if (tab == app::StatsTab::overview)
                    page->setRange(30);
                frame->resize(size);
                frame->show();
                // The grab waits until the window is exposed, then runs the event loop for 30 ms
                // more so pending layout and paint events are handled.
                ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
                QTest::qWait(30);
                const QString name = tab == app::StatsTab::overview ? "stats" : "garden";
                // Tab, theme and width make each name unique, as in stats-classic-1200.png.
                frame->grab().save(QDir(out).filePath(
                    QStringLiteral("%1-%2-%3.png").arg(name, id).arg(size.width())));
            }
        }
    }
}

} // namespace
