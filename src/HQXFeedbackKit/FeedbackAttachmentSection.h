#pragma once
// The feedback form's picture attachments: a screenshot of the program's window or an image file
// (converted to a JPEG of at most 420000 bytes), shown as a strip of thumbnails with remove
// buttons, never more than the form's limit. Every failure is silent.

#include "HQXFeedbackKit/FeedbackAppearance.h"
#include "HQXFeedbackKit/FeedbackModels.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;

namespace hqxfeedbackkit {

class FeedbackButton;

inline constexpr qsizetype kAttachmentMaxBytes = 420'000;
// Image files past either limit are refused before they are decoded.
inline constexpr qint64 kImageFileMaxBytes = qint64(64) * 1024 * 1024;
inline constexpr qint64 kImageMaxPixels = 50'000'000;

// Both buttons are enabled while the list holds fewer than `maxCount`.
bool attachmentButtonsEnabled(std::size_t count, int maxCount);
// Appends `attachment` when the list has room; says whether it did.
bool appendAttachment(std::vector<FeedbackAttachment> &list, FeedbackAttachment attachment,
                      int maxCount);
// Removes every attachment with `id`.
void removeAttachment(std::vector<FeedbackAttachment> &list, const QUuid &id);
// The attachment of an image file: its whole contents as a JPEG within kAttachmentMaxBytes,
// named as the file; none when it cannot be read, is no image that fits, or is larger than
// kImageFileMaxBytes or kImageMaxPixels. Safe on any thread.
std::optional<FeedbackAttachment> attachmentFromFile(const QString &path);

class FeedbackAttachmentSection : public QWidget {
    Q_OBJECT

public:
    using CaptureScreen = std::function<std::optional<FeedbackAttachment>()>;

    explicit FeedbackAttachmentSection(QWidget *parent = nullptr);

    const std::vector<FeedbackAttachment> &attachments() const { return attachments_; }
    void setAttachments(std::vector<FeedbackAttachment> attachments);
    void setMaxCount(int maxCount);
    // Without a capture the screenshot button is hidden.
    void setCaptureScreen(CaptureScreen capture);

    FeedbackButton *screenshotButton() const { return screenshot_; }
    FeedbackButton *fileButton() const { return file_; }
    QWidget *strip() const { return stripHost_; }

    // What the buttons do. A chosen file is read and decoded on a worker thread; it joins the
    // list when that is done.
    void captureScreen();
    void chooseFile();

signals:
    // The learner added or removed an attachment.
    void attachmentsEdited(const std::vector<FeedbackAttachment> &attachments);

private:
    void restyle();
    void rebuildStrip();
    void edited();

    FeedbackAppearanceTracker *tracker_;
    std::vector<FeedbackAttachment> attachments_;
    int maxCount_ = 2;
    CaptureScreen capture_;
    FeedbackButton *screenshot_;
    FeedbackButton *file_;
    QWidget *stripHost_;
    QHBoxLayout *strip_;
};

} // namespace hqxfeedbackkit
