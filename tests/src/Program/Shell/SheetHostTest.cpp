/*
 * Drives the window's sheet host through the coordinator's flags and requests and through the
 * menu, then checks which dialog is up. A sheet opens on a later turn of the event loop, so the
 * tests wait for it, while a close is checked at once. Escape also clears the flag or request that
 * raised the sheet. Each test starts with a main window already shown.
 */
#include <QDialog>
#include <QTest>

#include "Features/Study/Sheets/HintLevelsSheet.h"
#include "Features/Study/Sheets/LessonConfigSheet.h"
#include "Features/Study/Sheets/ReviewSheet.h"
#include "Features/Study/Sheets/StartSheet.h"
#include "Features/Study/ShortcutsSheet.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/Menus.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "Program/Shell/SheetHost.h"
#include "ShellFixture.h"
#include "support/EventLoop.h"

namespace {

using Kind = shell::SheetHost::Kind;

struct SheetHostTest : shelltest::ShellFixture {
    std::unique_ptr<shell::QuitGuard> guard;
    std::unique_ptr<shell::MainWindow> window;

    // The base runs first because it fills the app and context that the guard and window are built
    // from.
    void SetUp() override {
        ShellFixture::SetUp();
        guard = std::make_unique<shell::QuitGuard>(app);
        window = std::make_unique<shell::MainWindow>(context, *guard);
        window->show();
    }
    void TearDown() override {
        // The window holds on to the guard it was given, so it goes first.
        window.reset();
        guard.reset();
    }
    shell::SheetHost &host() { return *window->root()->sheets(); }
    bool opens(Kind kind) {
        // The kind is compared first, so sheet() is dereferenced only once the wanted kind is up.
        return testsupport::waitUntil(
            [&] { return host().kind() == kind && host().sheet()->isVisible(); });
    }
};

TEST_F(SheetHostTest, OneSheetAtATimeTheNextAfterItCloses) {
    app->setLessonConfigSkill("reading");
    // Hint levels are raised before the lesson editor, yet the editor must open first: the order
    // is the host's, not that of the calls.
    app->setShowHintLevels(true);
    app->setShowLessonConfig(true);
    // Raised together: nothing opens within the same turn, then the editor comes first.
    EXPECT_FALSE(host().sheet());
    ASSERT_TRUE(opens(Kind::lessonConfig));
    auto *steps = qobject_cast<studysheets::LessonConfigSheet *>(host().sheet());
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->kind(), "reading");
    EXPECT_EQ(steps->windowModality(), Qt::WindowModal);
    EXPECT_EQ(window->findChildren<QDialog *>().size(), 1);

    // Escape dismisses it and clears its flag; the hint levels follow on the next turn.
    QTest::keyClick(steps, Qt::Key_Escape);
    EXPECT_FALSE(app->showLessonConfig());
    EXPECT_TRUE(app->showHintLevels());
    ASSERT_TRUE(opens(Kind::hintLevels));
    EXPECT_TRUE(qobject_cast<studysheets::HintLevelsSheet *>(host().sheet()));

    // Clearing the flag elsewhere closes it.
    app->setShowHintLevels(false);
    EXPECT_FALSE(host().sheet());
    // Lets the event loop run before the count, since a closed dialog may stay a child of the
    // window until then.
    testsupport::settle(50);
    EXPECT_TRUE(window->findChildren<QDialog *>().empty());
}

TEST_F(SheetHostTest, StartAndReviewRequestsOpenTheirSheets) {
    const std::string unit = *app->sampleUnitID(apptypes::Skill::vocab);
    app->setStartRequest(app::StartRequest{unit, apptypes::Skill::vocab});
    ASSERT_TRUE(opens(Kind::start));
    auto *start = qobject_cast<studysheets::StartSheet *>(host().sheet());
    ASSERT_TRUE(start);
    EXPECT_EQ(start->request().unit, unit);

    // Another request replaces the open sheet with one of its own.
    app->setStartRequest(app::StartRequest{unit, apptypes::Skill::grammar});
    // opens(Kind::start) could already hold for the old sheet, whose kind is the same, so the wait
    // looks at the skill in the request.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        auto *s = qobject_cast<studysheets::StartSheet *>(host().sheet());
        return s && s->request().skill == apptypes::Skill::grammar;
    }));
    // Closing the replaced sheet must not clear the request that replaced it.
    EXPECT_TRUE(app->startRequest());
    QTest::keyClick(host().sheet(), Qt::Key_Escape);
    EXPECT_FALSE(app->startRequest());

    // The menu's "Ôn tập" raises the review sheet.
    window->menus()->action("review")->trigger();
    ASSERT_TRUE(app->reviewRequest());
    ASSERT_TRUE(opens(Kind::review));
    EXPECT_TRUE(qobject_cast<studysheets::ReviewSheet *>(host().sheet()));
}

TEST_F(SheetHostTest, MenuItemsOpenTheEditors) {
    app->setLessonConfigSkill("grammar");
    window->menus()->action("lessonConfig")->trigger();
    ASSERT_TRUE(opens(Kind::lessonConfig));
    // The menu item opens the editor on vocab, although grammar was the skill set before.
    EXPECT_EQ(qobject_cast<studysheets::LessonConfigSheet *>(host().sheet())->kind(), "vocab");
    // The editor has to close before the hint levels can open.
    qobject_cast<studysheets::LessonConfigSheet *>(host().sheet())->saveAndClose();
    window->menus()->action("hintLevels")->trigger();
    ASSERT_TRUE(opens(Kind::hintLevels));
}

} // namespace
