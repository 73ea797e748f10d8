// The settings pane beside the sidebar takes the width the window leaves it: in a window as small
// as the screen allows (the offscreen screen is 800 × 600), the pane ends within the window, every
// tab can be brought into the tab bar's view, and every control of each tab's page lies within
// the window's width.
#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "Features/Settings/SettingsView.h"
#include "Program/Shell/MainView.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "ShellFixture.h"
#include "support/EventLoop.h"

namespace {

struct SettingsPaneTest : shelltest::ShellFixture {};

QString describe(const QWidget *w) {
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->accessibleName().isEmpty())
        text += QStringLiteral(" (") + w->accessibleName() + QStringLiteral(")");
    else if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text += QStringLiteral(" (") + b->text() + QStringLiteral(")");
    return text;
}

QRect inWindow(const QWidget *w) {
    return QRect(w->mapTo(w->window(), QPoint()), w->size());
}

TEST_F(SettingsPaneTest, ThePaneFitsASmallWindowAndReachesEveryTabAndControl) {
    context.systemBodySize = [] { return 13.0; };
    app->setScreen(app::Screen::main());
    app->setSection(app::Pane{app::Pane::Kind::settings});
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_LE(window.width(), 800);
    for (const int percent : {100}) {
        SCOPED_TRACE(percent);
        app->update([percent](apptypes::SaveData &s) { s.prefs.scale = percent; });
        testsupport::settleLayouts();
        auto *main = qobject_cast<shell::MainView *>(window.root()->page());
        ASSERT_NE(main, nullptr);
        auto *view = main->pane()->findChild<settings::SettingsView *>();
        if (!view)
            view = qobject_cast<settings::SettingsView *>(main->pane());
        ASSERT_NE(view, nullptr);
        const QRect shown = window.rect();
        EXPECT_TRUE(shown.contains(inWindow(view)))
            << "the pane at " << inWindow(view).x() << "+" << inWindow(view).width() << " in "
            << shown.width();
        QTabWidget *tabs = view->tabs();
        QTabBar *bar = tabs->tabBar();
        for (int i = 0; i < tabs->count(); ++i) {
            SCOPED_TRACE(tabs->tabText(i).toStdString());
            tabs->setCurrentIndex(i);
            QWidget *page = view->page(i);
            ASSERT_NE(page, nullptr);
            testsupport::settleLayouts();
            // The current tab is in the bar's view, the bar in the window.
            const QRect tab(bar->mapTo(&window, bar->tabRect(i).topLeft()), bar->tabRect(i).size());
            EXPECT_TRUE(tab.left() >= 0 && tab.right() <= shown.right() &&
                        bar->rect().contains(bar->tabRect(i)))
                << "the tab at " << tab.x() << "+" << tab.width();
            for (QWidget *w : page->findChildren<QWidget *>()) {
                if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus) ||
                    qobject_cast<QScrollArea *>(w))
                    continue;
                // Scrolled into view, as Tab scrolls it.
                for (QWidget *at = w->parentWidget(); at != view; at = at->parentWidget())
                    if (auto *scroll = qobject_cast<QScrollArea *>(at))
                        scroll->ensureWidgetVisible(w, 0, 0);
                const QRect r = inWindow(w);
                EXPECT_TRUE(r.left() >= 0 && r.right() <= shown.right())
                    << describe(w).toStdString() << " at x " << r.x() << "–" << r.right()
                    << " in a window " << shown.width() << " wide";
            }
        }
        tabs->setCurrentIndex(0);
    }
}

} // namespace
