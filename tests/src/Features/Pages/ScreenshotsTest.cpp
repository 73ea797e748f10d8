// Renders the home and skill pages to PNG files in two themes, wide and narrow, for looking at
// them. Runs only when QW_SCREENSHOT_DIR names a folder.
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include "HQXThemeKit/ThemeDefinition.h"
#include "Features/Home/HomePage.h"
#include "PagesFixture.h"
#include "Features/SkillPage/SkillPage.h"

namespace {

using apptypes::Skill;
using pagestest::PagesFixture;

// Steps through two themes, two window sizes and three pages, builds a fresh window for each
// combination and saves what it paints, so a full run writes twelve PNG files. The coordinator and
// the theme context come from the fixture and are shared by all the pages, and the sample progress
// is stored before the first page is built. No picture is compared with another: the assertions
// here cover only finding the theme and getting the window on screen.
TEST_F(PagesFixture, Screenshots) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QW_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);

    // Some progress, so that counts, plants and the due card show.
    const auto refs = app->unitRefs(app->nextLearnNewTarget(Skill::vocab)->unitID, Skill::vocab);
    app->update([&](apptypes::SaveData &s) {
        // Six units get the levels 1, 2, 3, 4, 5 and 1 again, and a shorter list simply gets
        // fewer.
        for (size_t i = 0; i < refs.size() && i < 6; ++i)
            s.manualMastery[refs[i]] = int(i % 5) + 1;
        s.prefs.goalMinutes = 15;
    });

    const auto themes = hqxthemekit::AppThemeDefinition::loadCatalog(std::nullopt, {});
    for (const QString id : {"classic", "aurora"}) {
        const auto it =
            std::find_if(themes.begin(), themes.end(), [&](const auto &t) { return t.id == id; });
        ASSERT_NE(it, themes.end());
        context->setTheme(it->resolved(std::nullopt, std::nullopt));
        for (const QSize size : {QSize(1200, 1400), QSize(720, 1600)}) {
            for (int which = 0; which < 3; ++which) {
                // The page becomes a child of this frame through the layout, so both go at the end
                // of the pass.
                auto frame = std::make_unique<QWidget>();
                context->attach(frame.get());
                auto *box = new QVBoxLayout(frame.get());
                box->setContentsMargins(0, 0, 0, 0);
                QString name;
                if (which == 0) {
                    box->addWidget(new home::HomePage(app, nullptr));
                    name = "home";
                } else {
                    const Skill skill = which == 1 ? Skill::vocab : Skill::reading;
                    box->addWidget(new skillpage::SkillPage(app, skill, nullptr));
                    name = QString::fromStdString(std::string(skill.rawValue()));
                }
                frame->resize(size);
                frame->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
                QTest::qWait(20);
                // The first arg call fills two places and the second the last one, giving for
                // example home-classic-1200.png.
                frame->grab().save(QDir(out).filePath(
                    QStringLiteral("%1-%2-%3.png").arg(name, id).arg(size.width())));
            }
        }
    }
}

} // namespace
