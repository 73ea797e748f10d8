// A launch route to a unit that does not open: what home is told, where the learner lands, and
// that the next route clears it.
#include <QCoreApplication>

#include "Program/Shell/LaunchRoute.h"
#include "ShellFixture.h"

namespace {

using app::Pane;

struct LaunchRouteNoticeTest : shelltest::ShellFixture {};

TEST_F(LaunchRouteNoticeTest, AGuestsUnitRouteThatCannotOpenLandsOnHomeWithTheReason) {
    ASSERT_TRUE(app->loaded());
    const struct {
        const char *route;
        const char *says; // none: nothing to say
        app::Screen::Kind screen;
        bool locked;
    } cases[] = {
        {"vocab:U03-v-u1", nullptr, app::Screen::Kind::typing, false},
        {"vocab:NOPE", "Không tìm thấy unit “NOPE” trong Từ vựng", app::Screen::Kind::main, false},
        {"grammar:U03", "Không tìm thấy unit “U03” trong Grammar", app::Screen::Kind::main, false},
        {"vocab:V1-u2", "cần tài khoản miễn phí", app::Screen::Kind::main, true},
        {"vocab:../x", "Không tìm thấy unit", app::Screen::Kind::main, false},
        // Any other route says nothing.
        {"stats", nullptr, app::Screen::Kind::main, false},
    };
    shell::RouteNotice notice;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.route);
        app->setSection(Pane{Pane::Kind::settings});
        app->setLockedUnit(std::nullopt);
        notice.setText(QStringLiteral("from the route before"));
        shell::followRoute(*app, notice, c.route);
        EXPECT_EQ(app->screen().kind, c.screen);
        EXPECT_EQ(app->lockedUnit().has_value(), c.locked);
        if (!c.says) {
            EXPECT_TRUE(notice.text().isEmpty());
            continue;
        }
        EXPECT_TRUE(notice.text().contains(QString::fromUtf8(c.says)))
            << notice.text().toStdString();
        EXPECT_TRUE(app->section() == Pane{Pane::Kind::home});
        if (c.locked) { // the sheet names the unit by its title, and so does the notice
            EXPECT_TRUE(
                notice.text().contains(QString::fromStdString(app->unitTitle(*app->lockedUnit()))));
        }
    }
}

} // namespace
