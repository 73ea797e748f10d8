// The attachment section: its limit, image files of any readable format turned into JPEGs, and
// the silent failures.
#include "HQXFeedbackKit/FeedbackAttachmentSection.h"
#include "HQXFeedbackKit/FeedbackWidgets.h"
#include "Platform/ImageFileChooser.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hqxfeedbackkit;

namespace {

// The default bytes cannot be decoded, which suits tests of the list and of the placeholder. A
// fresh id per call lets a removal hit exactly one entry.
FeedbackAttachment attachment(QByteArray data = "not an image") {
    return {QUuid::createUuid(), "image/jpeg", std::move(data), "x.jpg"};
}

TEST(FeedbackAttachmentTest, LimitOfTheList) {
    // Count, maximum, expected: the buttons are on while the count is below the maximum. With 2 of
    // 2 they go off, and a maximum of 0 or -1 keeps them off even for an empty list.
    const std::tuple<std::size_t, int, bool> cases[] = {
        {0, 2, true}, {1, 2, true}, {2, 2, false}, {0, 0, false}, {0, -1, false}};
    for (const auto &[count, max, enabled] : cases) {
        SCOPED_TRACE(testing::Message() << count << " of " << max);
        EXPECT_EQ(attachmentButtonsEnabled(count, max), enabled);
    }
    std::vector<FeedbackAttachment> list;
    EXPECT_TRUE(appendAttachment(list, attachment(), 1));
    // The refused attachment must not have been added: removing the one front entry below leaves
    // the list empty.
    EXPECT_FALSE(appendAttachment(list, attachment(), 1));
    const QUuid id = list.front().id;
    removeAttachment(list, id);
    EXPECT_TRUE(list.empty());
}

TEST(FeedbackAttachmentTest, FilesBecomeJpegsOrNothing) {
    QTemporaryDir dir;
    // A noisy photograph too big for the limit as it is.
    QImage photo(3000, 2000, QImage::Format_RGB32);
    // Random pixels hardly compress, so the PNG stays near its raw 3000 × 2000 × 3 = 18 million
    // bytes. A plain picture could fit the limit as it is and leave the shrinking untested.
    auto *rng = QRandomGenerator::global();
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, rng->generate());
    const QString png = dir.filePath("Ảnh chụp.png");
    ASSERT_TRUE(photo.save(png));
    ASSERT_GT(QFile(png).size(), kAttachmentMaxBytes);
    const auto a = attachmentFromFile(png);
    ASSERT_TRUE(a);
    EXPECT_LE(a->data.size(), kAttachmentMaxBytes);
    EXPECT_EQ(a->mimeType, "image/jpeg");
    // The name is the source file's, accents and .png ending included, although the data are now a
    // JPEG.
    EXPECT_EQ(a->filename, "Ảnh chụp.png");
    // The file on disk is still a PNG: the conversion happens in memory and leaves the source
    // alone.
    EXPECT_EQ(QImageReader::imageFormat(png), "png");

    const QString text = dir.filePath("note.txt");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("chỉ là chữ");
    f.close();
    // A file that opens but holds no picture and a file that does not exist end alike, with no
    // attachment and no error to handle.
    EXPECT_FALSE(attachmentFromFile(text));
    EXPECT_FALSE(attachmentFromFile(dir.filePath("missing.png")));

    // WebP reads through the image-formats plugins.
    if (QImageWriter::supportedImageFormats().contains("webp")) {
        const QString webp = dir.filePath("a.webp");
        ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(webp));
        EXPECT_TRUE(attachmentFromFile(webp));
        EXPECT_TRUE(platform::ImageFileChooser::nameFilter().contains("*.webp"));
    }
}

// Pictures Qt decodes whole before scaling (16 bits a channel, a palette) are over its
// allocation limit past about 33 megapixels; they are decoded at the attachment's size instead.
TEST(FeedbackAttachmentTest, LargePngsOfEveryKindAreDecodedSmaller) {
    QTemporaryDir dir;
    // The two formats take different paths when filled: palette pixels are one-byte indexes, grey
    // pixels are two-byte values.
    struct Case {
        const char *name;
        QImage::Format format;
    };
    for (const Case &c : {Case{"16-bit grey", QImage::Format_Grayscale16},
                          Case{"palette", QImage::Format_Indexed8}}) {
        SCOPED_TRACE(c.name);
        // 36 megapixels: the left half dark, the right half light.
        QImage picture(6000, 6000, c.format);
        // Index 0 is blue and index 1 yellow. The table must be set before writing, since the
        // pixels hold indexes and no colours of their own.
        if (c.format == QImage::Format_Indexed8)
            picture.setColorTable({qRgb(20, 30, 200), qRgb(240, 220, 40)});
        for (int y = 0; y < picture.height(); ++y) {
            uchar *line = picture.scanLine(y);
            if (c.format == QImage::Format_Indexed8) {
                std::fill(line, line + 3000, 0);
                std::fill(line + 3000, line + 6000, 1);
            } else {
                // A line of 6000 pixels is 12000 bytes here, so it is filled through a 16-bit
                // pointer. 0x1000 and 0xF000 come to about 16 and 240 on the 8-bit scale compared
                // below.
                auto *grey = reinterpret_cast<quint16 *>(line);
                std::fill(grey, grey + 3000, quint16(0x1000));
                std::fill(grey + 3000, grey + 6000, quint16(0xF000));
            }
        }
        const QString path = dir.filePath(QString::fromUtf8(c.name) + ".png");
        QImageWriter writer(path, "png");
        // For PNG the quality sets the compression and not the fidelity; a low value packs harder
        // and the pixels stay exact.
        writer.setQuality(10);
        ASSERT_TRUE(writer.write(picture));
        const auto a = attachmentFromFile(path);
        ASSERT_TRUE(a);
        EXPECT_LE(a->data.size(), kAttachmentMaxBytes);
        const QImage jpeg = QImage::fromData(a->data, "JPEG");
        // 6000 pixels shrink to 1440, a factor of 0.24, so the border between the halves moves
        // from x = 3000 to x = 720.
        ASSERT_EQ(jpeg.size(), QSize(1440, 1440));
        const QColor left = picture.pixelColor(10, 10), right = picture.pixelColor(5990, 10);
        // Both samples lie far from the border at 720: x = 100 comes from about 417 in the source
        // and x = 1340 from about 5583. Scaling blur cannot reach them, and the tolerance of 8
        // covers the JPEG loss.
        for (const auto &[x, want] : {std::pair{100, left}, std::pair{1340, right}}) {
            const QColor got = jpeg.pixelColor(x, 720);
            EXPECT_NEAR(got.red(), want.red(), 8) << x;
            EXPECT_NEAR(got.green(), want.green(), 8) << x;
            EXPECT_NEAR(got.blue(), want.blue(), 8) << x;
        }
    }
}

TEST(FeedbackAttachmentTest, FilesPastTheLimitsAreRefusedBeforeDecoding) {
    QTemporaryDir dir;
    // Small on disk, 144 million pixels once decoded.
    QImage huge(12000, 12000, QImage::Format_Mono);
    // One uniform bit per pixel packs into a tiny file. The size check below shows that the byte
    // limit is not what refuses it, which leaves the pixel count.
    huge.fill(1);
    const QString hugePng = dir.filePath("huge.png");
    ASSERT_TRUE(huge.save(hugePng));
    ASSERT_LT(QFile(hugePng).size(), kAttachmentMaxBytes);
    EXPECT_FALSE(attachmentFromFile(hugePng));

    // A small picture with a file past the byte limit (a sparse tail of zeros).
    const QString padded = dir.filePath("padded.png");
    ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(padded));
    // The same picture is accepted first, so the refusal after the resize can come from the file's
    // length alone, one byte past the limit.
    EXPECT_TRUE(attachmentFromFile(padded));
    ASSERT_TRUE(QFile::resize(padded, kImageFileMaxBytes + 1));
    EXPECT_FALSE(attachmentFromFile(padded));
}

TEST(FeedbackAttachmentTest, AChosenFileJoinsOnceDecodedOffTheWindowsThread) {
    QTemporaryDir dir;
    const QString png = dir.filePath("a.png");
    ASSERT_TRUE(QImage(400, 300, QImage::Format_RGB32).save(png));
    FeedbackAttachmentSection section;
    section.setMaxCount(2);
    // Answers with this path instead of opening a dialog. It is a local object installed by
    // pointer, so it must be uninstalled before the test returns or the pointer would dangle.
    platform::FixedImageFileChooser chooser(png);
    platform::ImageFileChooser::setCurrent(&chooser);
    int edits = 0;
    QObject::connect(&section, &FeedbackAttachmentSection::attachmentsEdited,
                     [&](const auto &) { ++edits; });
    section.chooseFile();
    // Nothing is decoded while the button's click runs.
    EXPECT_TRUE(section.attachments().empty());
    // qWaitFor runs the event loop, which the worker's result needs to get back to the section;
    // ten seconds is the upper bound, not a fixed delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return section.attachments().size() == 1; }, 10000));
    // One file joining makes one edit signal, not one for the choice and another for the decoded
    // picture.
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(section.attachments().front().filename, "a.png");
    platform::ImageFileChooser::setCurrent(nullptr);
}

TEST(FeedbackAttachmentTest, SectionButtonsStripAndPlaceholder) {
    FeedbackAttachmentSection section;
    section.setMaxCount(2);
    // A child of a hidden window reports itself as not visible, so without this the two checks
    // below would pass for the wrong reason.
    section.show();
    EXPECT_FALSE(section.screenshotButton()->isVisible()) << "no capture offered";
    EXPECT_FALSE(section.strip()->isVisible());

    int captures = 0;
    // Offering a capture function is what makes the screenshot button appear.
    section.setCaptureScreen([&] {
        ++captures;
        return std::optional<FeedbackAttachment>(attachment());
    });
    EXPECT_TRUE(section.screenshotButton()->isVisible());
    // Three presses against a limit of two: the third must stop before the capture function runs,
    // so captures ends at 2 and not 3.
    section.captureScreen();
    section.captureScreen();
    section.captureScreen();
    EXPECT_EQ(section.attachments().size(), 2u);
    EXPECT_EQ(captures, 2);
    EXPECT_FALSE(section.fileButton()->isEnabled());
    EXPECT_TRUE(section.strip()->isVisible());
    auto *cell = section.findChild<QWidget *>("AttachmentThumbnail");
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->property("decoded").toBool()) << "undecodable data: the placeholder";

    // An empty choice plays the part of a cancelled dialog.
    platform::FixedImageFileChooser none(std::nullopt);
    platform::ImageFileChooser::setCurrent(&none);
    std::vector<FeedbackAttachment> edited;
    // Connected after the captures, so the list seen here comes from the removal.
    QObject::connect(&section, &FeedbackAttachmentSection::attachmentsEdited,
                     [&](const auto &list) { edited = list; });
    auto *remove = section.findChild<QAbstractButton *>("RemoveAttachment");
    QTest::mouseClick(remove, Qt::LeftButton);
    // Going from two to one drops the count below the limit, which turns the file button on again.
    EXPECT_EQ(edited.size(), 1u);
    EXPECT_TRUE(section.fileButton()->isEnabled());
    section.chooseFile(); // cancelled: nothing
    EXPECT_EQ(section.attachments().size(), 1u);
    platform::ImageFileChooser::setCurrent(nullptr);
}

} // namespace
