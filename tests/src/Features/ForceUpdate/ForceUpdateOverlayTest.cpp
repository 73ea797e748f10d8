#include "Features/ForceUpdate/ForceUpdateOverlay.h"

#include "Localization/Localization.h"

#include <QDir>
#include <QImage>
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
        const auto m = ForceUpdateViewModel::make("0.4.0", c.url);
        EXPECT_EQ(m.title, QString::fromUtf8("Cần cập nhật phiên bản mới"));
        EXPECT_EQ(m.message, QString::fromUtf8("Phiên bản ứng dụng của bạn đã cũ (cần từ 0.4.0 "
                                               "trở lên). Vui lòng cập nhật để tiếp tục đồng "
                                               "bộ và học an toàn."));
        EXPECT_EQ(m.url.has_value(), c.button);

        QWidget window;
        window.resize(960, 640);
        ForceUpdateOverlay overlay("0.4.0", c.url, &window);
        EXPECT_EQ(overlay.geometry(), window.rect());
        EXPECT_EQ(overlay.updateButton() != nullptr, c.button);
    }
}

TEST(ForceUpdateOverlay, CoversTheWholeWindowAndFollowsItsSize) {
    l10n::setLanguage("vi");
    QWidget window;
    window.resize(960, 640);
    window.setStyleSheet("background: white");
    ForceUpdateOverlay overlay("0.4.0", QUrl("https://quenwick.vn/tai"), &window);
    window.show();
    window.resize(1200, 760);
    EXPECT_EQ(overlay.geometry(), window.rect());

    const QImage shot = window.grab().toImage();
    shot.save(QDir::current().filePath("force-update-overlay.png"));
    // The backdrop dims the corner; the card is lighter than the backdrop.
    EXPECT_LT(qGray(shot.pixel(5, 5)), 140);
    EXPECT_GT(qGray(shot.pixel(shot.width() / 2, shot.height() / 2 - 40)), qGray(shot.pixel(5, 5)));
}

} // namespace
} // namespace forceupdate
