/*
 * Checks the overlay that asks for a newer version, both as plain data from
 * ForceUpdateViewModel::make and as a widget laid over a window. A minimum version and an optional
 * link go in; the link decides whether there is an update button, and the window's theme context
 * decides colours and sizes. Each test sets the language first, because the texts compared are
 * Vietnamese, and builds its own window. Two of the tests also save pictures of that window in the
 * current directory.
 */
#include "Features/ForceUpdate/ForceUpdateOverlay.h"

#include "DesignSystem/BigButton.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <gtest/gtest.h>

namespace forceupdate {
namespace {

TEST(ForceUpdateOverlay, TextsAndOnlyWebLinksGetTheButton) {
    l10n::setLanguage("vi");
    struct Case {
        const char *name;
        std::optional<QUrl> url;
        bool button;
    };
    const std::vector<Case> cases{
        {"https", QUrl("https://quenwick.vn/tai"), true},
        {"http", QUrl("http://quenwick.vn/tai"), true},
        {"no link", std::nullopt, false},
        {"a file", QUrl("file:///usr/bin/sh"), false},
        {"javascript", QUrl("javascript:alert(1)"), false},
        {"another program's scheme", QUrl("steam://run/1"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The version goes into the message as given. A refused link is dropped from the model
        // itself, so the widget below has to agree with url.has_value().
        const auto m = ForceUpdateViewModel::make("0.4.0", c.url);
        EXPECT_EQ(m.title, QString::fromUtf8("Cần cập nhật phiên bản mới"));
        EXPECT_EQ(m.message, QString::fromUtf8("Phiên bản ứng dụng của bạn đã cũ (cần từ 0.4.0 "
                                               "trở lên). Vui lòng cập nhật để tiếp tục đồng "
                                               "bộ và học an toàn."));
        EXPECT_EQ(m.url.has_value(), c.button);

        QWidget window;
        window.resize(960, 640);
        // A stack object with a parent: it must be declared after the window, so that it is
        // destroyed first and the window does not delete it as a child.
        ForceUpdateOverlay overlay("0.4.0", c.url, &window);
        // Nothing is shown yet and no event has run, so the overlay has to take the window's
        // rectangle while it is constructed.
        EXPECT_EQ(overlay.geometry(), window.rect());
        // Without an accepted link there is no button at all, so updateButton() is null rather
        // than a hidden widget.
        EXPECT_EQ(overlay.updateButton() != nullptr, c.button);
    }
}

TEST(ForceUpdateOverlay, CoversTheWholeWindowAndFollowsItsSize) {
    l10n::setLanguage("vi");
    QWidget window;
    window.resize(960, 640);
    // White has a gray value of 255, so a dark corner in the picture has to come from what the
    // overlay paints.
    window.setStyleSheet("background: white");
    ForceUpdateOverlay overlay("0.4.0", QUrl("https://quenwick.vn/tai"), &window);
    window.show();
    // The overlay was built at 960 by 640; growing the window afterwards shows that it follows
    // later sizes too.
    window.resize(1200, 760);
    EXPECT_EQ(overlay.geometry(), window.rect());

    const QImage shot = window.grab().toImage();
    shot.save(QDir::current().filePath("force-update-overlay.png"));
    // The backdrop dims the corner; the card is lighter than the backdrop.
    EXPECT_LT(qGray(shot.pixel(5, 5)), 140);
    EXPECT_GT(qGray(shot.pixel(shot.width() / 2, shot.height() / 2 - 40)), qGray(shot.pixel(5, 5)));
}

TEST(ForceUpdateOverlay, TheIconTakesTheAccentAndTheLinkIsTheProminentButton) {
    l10n::setLanguage("vi");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QWidget window;
        window.resize(960, 640);
        // The window owns the context and deletes it after the overlay, which is declared later
        // and so goes first.
        auto *context = new hqxthemekit::ThemeContext(&window);
        const auto theme =
            hqxthemekit::AppThemeDefinition::classicFallback().resolved(dark, std::nullopt);
        context->setTheme(theme);
        context->attach(&window);
        ForceUpdateOverlay overlay("0.4.0", QUrl("https://quenwick.vn/tai"), &window);
        window.show();

        const QPixmap icon = overlay.icon()->pixmap();
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.deviceIndependentSize().toSize(), QSize(40, 40));
        const QImage image = icon.toImage();
        const QColor accent = theme.color.accentColor();
        bool accentDrawn = false;
        for (int y = 0; y < image.height() && !accentDrawn; ++y)
            for (int x = 0; x < image.width() && !accentDrawn; ++x) {
                const QColor c = image.pixelColor(x, y);
                // rgb() leaves alpha out, so opacity is checked apart: a half-transparent edge
                // pixel in the accent colour does not count.
                accentDrawn = c.alpha() == 255 && c.rgb() == accent.rgb();
            }
        EXPECT_TRUE(accentDrawn);
        // A filled circle with a down arrow cut out of it: inside the disc but beside the arrow
        // it is solid, along the arrow's shaft and outside the disc it is clear.
        const auto alphaAt = [&image](double x, double y) {
            // Positions are fractions of the image, so they hold at any pixel ratio: 0.25 across
            // is pixel 10 of 40, or pixel 20 of 80.
            return image.pixelColor(int(x * image.width()), int(y * image.height())).alpha();
        };
        EXPECT_EQ(alphaAt(0.25, 0.3), 255) << "disc left of the arrow";
        EXPECT_EQ(alphaAt(0.75, 0.3), 255) << "disc right of the arrow";
        EXPECT_EQ(alphaAt(0.5, 0.85), 255) << "disc below the arrow's point";
        EXPECT_EQ(alphaAt(0.5, 0.33), 0) << "the arrow's shaft";
        EXPECT_EQ(alphaAt(0.35, 0.5), 0) << "the arrow's head";
        EXPECT_EQ(alphaAt(0.05, 0.05), 0) << "outside the disc";

        auto *button = qobject_cast<designsystem::BigButton *>(overlay.updateButton());
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->look().filled);
        EXPECT_EQ(button->look().fill, accent);
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8("Cập nhật ngay"));
        window.grab().save(QDir::current().filePath(dark ? "force-update-overlay-dark.png"
                                                         : "force-update-overlay-light.png"));
    }
}

// The card, its symbol, title and message are drawn at the interface size, as the button is.
TEST(ForceUpdateOverlay, TheCardFollowsTheInterfaceSize) {
    l10n::setLanguage("vi");
    QWidget window;
    window.resize(1200, 760);
    auto *context = new hqxthemekit::ThemeContext(&window);
    context->attach(&window);
    ForceUpdateOverlay overlay("0.4.0", QUrl("https://quenwick.vn/tai"), &window);
    window.show();
    // pixelSize() is -1 for a font set in points, so this measure relies on the labels having
    // fonts set in pixels.
    const auto pixels = [](const QLabel *l) { return double(l->font().pixelSize()); };
    struct Measure {
        double card, margin, spacing, icon, title, message, button;
    };
    const auto measure = [&] {
        return Measure{double(overlay.card()->width()),
                       double(overlay.card()->layout()->contentsMargins().left()),
                       double(overlay.card()->layout()->spacing()),
                       overlay.icon()->pixmap().deviceIndependentSize().width(),
                       pixels(overlay.title()),
                       pixels(overlay.message()),
                       double(overlay.updateButton()->height())};
    };
    const Measure at100 = measure();
    EXPECT_EQ(at100.card, 420);
    EXPECT_EQ(at100.margin, 24);
    EXPECT_EQ(at100.icon, 40);
    for (const double k : {1.35, 1.5}) {
        SCOPED_TRACE(k);
        context->setUiScale(k);
        // Layouts post their requests instead of acting at once. Delivering them here brings
        // widths and heights up to date before they are measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const Measure m = measure();
        const std::pair<const char *, std::pair<double, double>> pairs[] = {
            {"card width", {m.card, at100.card}},        {"card margin", {m.margin, at100.margin}},
            {"spacing", {m.spacing, at100.spacing}},     {"symbol", {m.icon, at100.icon}},
            {"title", {m.title, at100.title}},           {"message", {m.message, at100.message}},
            {"button height", {m.button, at100.button}},
        };
        // The comparison is with 100 %, not with the previous step, so scales that pile up would
        // show: the 420 card must become 567 and then 630. One pixel is left for rounding.
        for (const auto &[what, values] : pairs)
            EXPECT_NEAR(values.first, values.second * k, 1.0) << what;
    }
}

} // namespace
} // namespace forceupdate
