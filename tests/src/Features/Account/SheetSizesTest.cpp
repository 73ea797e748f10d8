// The account sheets open at the interface size of the window below them: their width, padding,
// spacing and title grow with it, in points times the size.
#include <QDialog>
#include <QLabel>
#include <QLayout>

#include <functional>

#include "AccountFixture.h"
#include "Features/Account/AccountPanelSignOut.h"
#include "Features/Account/AuthSheet.h"
#include "Features/Account/DeleteSheet.h"
#include "Features/Account/LockSheet.h"
#include "HQXThemeKit/ThemeContext.h"

namespace features::account {
namespace {

struct SheetSizesTest : accounttest::AccountFixture {};

// The biggest text of the sheet: its title.
int titlePixels(const QDialog &sheet) {
    int most = 0;
    // QFontInfo tells the pixel size of the font in use, even where it was set in points. Without
    // a label the result stays 0.
    for (const QLabel *label : sheet.findChildren<QLabel *>())
        most = std::max(most, QFontInfo(label->font()).pixelSize());
    return most;
}

TEST_F(SheetSizesTest, EveryAccountSheetFollowsTheWindowsInterfaceSize) {
    QWidget window;
    window.resize(1200, 760);
    auto *context = new hqxthemekit::ThemeContext(&window);
    context->attach(&window);
    const struct {
        const char *name;
        // The sizes at scale 1.0. At 1.35 the locked-unit sheet must be 460 * 1.35 = 621 wide,
        // with a padding of 28 * 1.35 = 37.8, rounded to 38.
        int width, padding, spacing, title;
        // A function instead of a ready sheet, because each sheet has to be built after the scale
        // has been set.
        std::function<QDialog *()> open;
    } sheets[] = {
        {"locked unit", 460, 28, 16, 22,
         [&] { return new LockSheet(*app, "no-such-unit", timers.scheduler(), &window); }},
        {"sign-in", 520, 24, 14, 22,
         [&] {
             return new AuthSheet(*app, *store, AuthPage::signIn, clock(), timers.scheduler(),
                                  &window);
         }},
        {"delete account", 480, 24, 14, 22, [&] { return new DeleteSheet(*app, *store, &window); }},
        {"sign out", 460, 24, 14, 22,
         [&] { return new ::account::SignOutSheet(*app, false, false, &window); }},
    };
    for (const auto &s : sheets) {
        SCOPED_TRACE(s.name);
        for (const double k : {1.0, 1.35, 1.5}) {
            SCOPED_TRACE(k);
            context->setUiScale(k);
            // A new sheet for each size, deleted at the end of the turn and so before the window
            // that is its parent. This tests the size on opening, not a change while open.
            std::unique_ptr<QDialog> sheet(s.open());
            sheet->show();
            // Delivers the waiting layout requests now; the width and margins read below could
            // otherwise be those from before the layout.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_EQ(sheet->width(), qRound(s.width * k));
            const QLayout *column = sheet->layout();
            ASSERT_NE(column, nullptr);
            EXPECT_EQ(column->contentsMargins().left(), qRound(s.padding * k));
            // Fonts come in whole pixels here while 22 * 1.35 is 29.7, so a difference of one
            // pixel is allowed.
            EXPECT_NEAR(titlePixels(*sheet), s.title * k, 1.0);
        }
    }
}

} // namespace
} // namespace features::account
