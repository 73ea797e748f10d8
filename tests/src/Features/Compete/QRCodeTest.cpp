/*
 * Checks room QR codes by having the external zbarimg program read them back, so the test needs
 * that program installed.
 */
#include "Features/Compete/QRCode.h"

#include "KQCompete/RoomAPI.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using features::compete::QRCode::image;

namespace {

// What zbarimg reads from the image, enlarged as the projector draws it.
QString decoded(const QImage &qr) {
    QTemporaryDir dir;
    const QString file = dir.filePath("qr.png");
    // Fast scaling repeats pixels without blending, which keeps module edges sharp.
    qr.scaled(qr.width() * 6, qr.height() * 6, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(file);
    QProcess zbar;
    zbar.start("zbarimg", {"--quiet", "--raw", file});
    // Also taken when the program cannot start; the text then fails the comparison and names the
    // cause.
    if (!zbar.waitForFinished(20000))
        return "zbarimg did not finish";
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(QRCode, DecodesToTheJoinLinkExactly) {
    const kqcompete::RoomAPI api(QUrl("https://rooms.example.org/base/"), nullptr);
    // The last password holds a space, accents and URL delimiters, which must survive encoding.
    for (const QString &password :
         {QString(), QStringLiteral("0042"), QStringLiteral("mật khẩu#&=")}) {
        SCOPED_TRACE(password.toStdString());
        const QUrl link = api.joinURL("123456", password);
        const auto qr = image(link);
        ASSERT_TRUE(qr);
        EXPECT_EQ(qr->width(), qr->height());
        // Black on white with a white quiet zone of four modules.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(qGray(qr->pixel(i, i)), 255);
        // One pixel is one module, so (4, 4) is the first one inside the quiet zone.
        EXPECT_EQ(qGray(qr->pixel(4, 4)), 0); // the finder pattern's corner
        EXPECT_EQ(decoded(*qr), link.toString(QUrl::FullyEncoded));
    }
}

TEST(QRCode, TooLongALinkGivesNoImage) {
    // A QR code holds at most 2953 bytes.
    EXPECT_FALSE(image(QUrl("https://example.org/" + QString(8000, 'a'))));
}
