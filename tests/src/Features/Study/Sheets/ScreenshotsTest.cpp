// Renders every lesson sheet to PNG files in a light and a dark theme, for looking at them. Runs
// only when QW_SCREENSHOT_DIR names a folder.
#include <QDir>
#include <QTest>

#include <functional>

#include "Features/Study/Sheets/HintLevelsSheet.h"
#include "Features/Study/Sheets/LessonConfigSheet.h"
#include "Features/Study/Sheets/QuickTypingSettingsSheet.h"
#include "Features/Study/Sheets/ReviewSheet.h"
#include "Features/Study/Sheets/StartSheet.h"
#include "HQXThemeKit/ThemeDefinition.h"
#include "SheetsFixture.h"

namespace {

using apptypes::ReviewFocus;
using apptypes::Skill;
using sheetstest::SheetsFixture;
using namespace studysheets;

// The pictures are not compared with anything. The test fails only if the theme is missing or a
// window does not appear.
TEST_F(SheetsFixture, Screenshots) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QW_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);

    // Some progress, a record and due phrases, so that every figure and count shows.
    const std::string unit = vocabUnit();
    const auto refs = app->unitRefs(unit, Skill::vocab);
    makeDue(refs, 3);
    app->update([&](apptypes::SaveData &s) {
        apptypes::Attempt a;
        a.id = "a1";
        a.unit = unit;
        a.skill = Skill::vocab;
        // The speed is above zero because the start sheet shows no record for a best of 0.
        a.wpm = 34;
        a.acc = 96;
        a.done = true;
        s.progress.history.push_back(a);
    });
    app->setLessonConfigSkill("vocab");

    // These are factories rather than finished dialogs, so each sheet is built anew after the
    // theme of its pass is set. The lambdas capture locals by reference, which holds because they
    // run only inside this function. Each name becomes part of a file name.
    const std::vector<std::pair<QString, std::function<QDialog *()>>> sheets = {
        {"start",
         [&] {
             return new StartSheet(app, {unit, Skill::vocab}, nullptr, root.get());
         }},
        {"review",
         [&] {
             return new ReviewSheet(app, {Skill::vocab, ReviewFocus::due}, nullptr, root.get());
         }},
        {"quick-vocab",
         [&] { return new QuickTypingSettingsSheet(app, Skill::vocab, nullptr, root.get()); }},
        {"quick-reading",
         [&] { return new QuickTypingSettingsSheet(app, Skill::reading, nullptr, root.get()); }},
        {"hint-levels", [&] { return new HintLevelsSheet(app, nullptr, root.get()); }},
        {"lesson-steps", [&] { return new LessonConfigSheet(app, nullptr, root.get()); }},
    };
    const auto themes = hqxthemekit::AppThemeDefinition::loadCatalog(std::nullopt, {});
    const auto classic =
        std::find_if(themes.begin(), themes.end(), [](const auto &t) { return t.id == "classic"; });
    // The search returns end() when no theme has this id, and the loop below dereferences the
    // result, so the test has to stop here.
    ASSERT_NE(classic, themes.end());
    for (const bool dark : {false, true}) {
        // Set before any sheet of this pass is made, so construction already sees the right
        // colours.
        context->setTheme(classic->resolved(dark, std::nullopt));
        for (const auto &[name, make] : sheets) {
            // Owned by the loop body, so one sheet is gone before the next is built.
            std::unique_ptr<QDialog> sheet(make());
            sheet->show();
            // show() returns before the window is on screen, so the grab has to wait for it.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
            // Runs the event loop a little longer so that pending layout and paint events are
            // handled before the grab.
            QTest::qWait(20);
            // Six sheets in two themes give twelve files, such as start-light.png and
            // quick-vocab-dark.png. A second run into the same folder writes over them.
            sheet->grab().save(
                QDir(out).filePath(QStringLiteral("%1-%2.png").arg(name, dark ? "dark" : "light")));
        }
    }
}

} // namespace
