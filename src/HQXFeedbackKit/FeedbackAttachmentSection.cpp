/*
 * Keeps the form's picture list and redraws two things from it: the look of the two buttons and
 * the strip of thumbnails. User actions change the list through appendAttachment or
 * removeAttachment and then run edited(), which refreshes both and emits the signal; a list set by
 * the host refreshes the widgets without the signal. A chosen file travels from the chooser
 * callback to a pool thread and returns as a future's result, so the list is touched only by the
 * section's own code, not by the worker. The limit is tested again at each of these stages,
 * because the list can change in between.
 */
#include "HQXFeedbackKit/FeedbackAttachmentSection.h"

#include "HQXFeedbackKit/FeedbackScreenshots.h"
#include "HQXFeedbackKit/FeedbackTexts.h"
#include "HQXFeedbackKit/FeedbackWidgets.h"
#include "Platform/ImageFileChooser.h"
#include "Platform/SystemIcons.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace hqxfeedbackkit {

// The sign is tested before the cast: a maxCount of -1 turned into std::size_t would become a huge
// number and leave the list without a limit.
bool attachmentButtonsEnabled(std::size_t count, int maxCount) {
    return maxCount > 0 && count < std::size_t(maxCount);
}

bool appendAttachment(std::vector<FeedbackAttachment> &list, FeedbackAttachment attachment,
                      int maxCount) {
    if (!attachmentButtonsEnabled(list.size(), maxCount))
        return false;
    list.push_back(std::move(attachment));
    return true;
}

void removeAttachment(std::vector<FeedbackAttachment> &list, const QUuid &id) {
    std::erase_if(list, [&](const FeedbackAttachment &a) { return a.id == id; });
}

std::optional<FeedbackAttachment> attachmentFromFile(const QString &path) {
    QFile file(path);
    // The size is checked before any read, so an oversized file never reaches memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kImageFileMaxBytes)
        return std::nullopt;
    {
        // The header tells the size; a picture of too many pixels is not decoded at all.
        QImageReader reader(&file);
        // Formats whose header gives no size yield an invalid QSize and are refused, since the
        // pixel limit could not be checked. The product is taken in 64 bits: 50000 × 50000 is
        // 2500000000, which does not fit a 32-bit int.
        const QSize size = reader.size();
        if (!size.isValid() || qint64(size.width()) * size.height() > kImageMaxPixels)
            return std::nullopt;
    }
    // The reader shared this device and may have moved its position; without going back, readAll
    // would miss the start of the file.
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray data = file.readAll();
    // readAll reports no failure itself and may return only part of the file, so the error state
    // is asked for.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    auto jpeg = FeedbackDiagnosticsCollector::normalizeImageData(data, kAttachmentMaxBytes);
    if (!jpeg)
        return std::nullopt;
    return FeedbackAttachment{QUuid::createUuid(), QStringLiteral("image/jpeg"), *jpeg,
                              QFileInfo(path).fileName()};
}

namespace {

// The remove button: a filled circle in one colour, the mark in another.
class RemoveButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    // First the fill of the circle, second the colour of the mark.
    std::pair<QColor, QColor> colors;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colors.first);
        // Inset by half a pixel so that the smoothed edge stays within the widget: in an 18-pixel
        // button the circle runs from 0.5 to 17.5.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        const int s = 10;
        p.drawPixmap((width() - s) / 2, (height() - s) / 2,
                     platform::SystemIcons::pixmap(QStringLiteral("xmark"), s, colors.second,
                                                   devicePixelRatioF()));
    }
};

// One thumbnail, 84 × scale square, with its remove button over the top-trailing corner.
class ThumbnailCell : public QWidget {
public:
    // The cell is 6 pixels larger than the picture, which leaves a margin above and to the right
    // of it. With a side of 84 the cell is 90 square and the button covers x 72 to 90 and y 0 to
    // 18, so it sticks out of the picture by 6 pixels both ways. The picture is decoded once,
    // here.
    ThumbnailCell(const FeedbackAttachment &attachment, const FeedbackAppearance &app,
                  std::function<void()> onRemove, QWidget *parent)
        : QWidget(parent), app_(app), side_(app.px(84)), image_(QImage::fromData(attachment.data)),
          remove_(new RemoveButton(this)) {
        setFixedSize(side_ + 6, side_ + 6);
        setObjectName(QStringLiteral("AttachmentThumbnail"));
        // Lets code outside this class see whether the data decoded, as the class itself is local
        // to this file.
        setProperty("decoded", !image_.isNull());
        remove_->setObjectName(QStringLiteral("RemoveAttachment"));
        remove_->colors = {app.danger, app.onAccent};
        remove_->setGeometry(side_ + 6 - 18, 0, 18, 18);
        QObject::connect(remove_, &QAbstractButton::clicked, this, std::move(onRemove));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 6, side_, side_);
        QPainterPath clip;
        clip.addRoundedRect(box, app_.controlRadius, app_.controlRadius);
        p.save();
        p.setClipPath(clip);
        if (!image_.isNull()) {
            const qreal ratio = devicePixelRatioF();
            // Scaled once per pixel ratio, not on every paint.
            if (scaled_.isNull() || scaledRatio_ != ratio) {
                // The scaled copy is in device pixels and covers the box in both directions. With
                // a box of 84 and a ratio of 2, a 1600 × 800 picture becomes 336 × 168.
                scaled_ = image_.scaled(box.size().toSize() * ratio, Qt::KeepAspectRatioByExpanding,
                                        Qt::SmoothTransformation);
                scaledRatio_ = ratio;
            }
            // Takes the centred square of the scaled copy: in the 336 × 168 case it starts at x =
            // (336 - 168) / 2 = 84, y = 0, so the same amount is cut from both sides.
            const QRectF source((scaled_.width() - box.width() * ratio) / 2,
                                (scaled_.height() - box.height() * ratio) / 2, box.width() * ratio,
                                box.height() * ratio);
            p.drawImage(box, scaled_, source);
        } else {
            // Data that does not decode still gets a cell with a placeholder, so the user can see
            // and remove it.
            p.fillPath(clip, withAlpha(app_.surfaceAlt, 0.6));
            const int s = app_.px(26);
            p.drawPixmap(QPointF(box.center().x() - s / 2.0, box.center().y() - s / 2.0),
                         platform::SystemIcons::pixmap(QStringLiteral("photo"), s,
                                                       app_.textSecondary, devicePixelRatioF()));
        }
        // Lifts the clip before the border is drawn; otherwise the outer half of its line would be
        // cut off.
        p.restore();
        p.setPen(QPen(app_.border, 1));
        p.drawPath(clip);
    }

private:
    // A copy, which cannot go stale because rebuildStrip makes new cells whenever the appearance
    // changes.
    FeedbackAppearance app_;
    int side_;
    QImage image_;
    QImage scaled_;
    // The pixel ratio scaled_ was made for; another ratio, as after a move to a different screen,
    // makes paintEvent scale again from image_.
    qreal scaledRatio_ = 0;
    RemoveButton *remove_;
};

} // namespace

// Builds the fixed widgets first and the tracker last, because restyle and rebuildStrip use the
// layouts made here. The strip's content widget starts without a parent; the scroll area takes
// ownership of it in setWidget.
FeedbackAttachmentSection::FeedbackAttachmentSection(QWidget *parent)
    : QWidget(parent), tracker_(nullptr), screenshot_(new FeedbackButton(this)),
      file_(new FeedbackButton(this)), stripHost_(new QWidget), strip_(nullptr) {
    screenshot_->setObjectName(QStringLiteral("CaptureScreenButton"));
    file_->setObjectName(QStringLiteral("ChooseImageButton"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(screenshot_);
    buttons->addWidget(file_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("AttachmentStrip"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    // The layout goes onto the content widget before setWidget, as QScrollArea requires for the
    // content to be sized and shown properly.
    strip_ = new QHBoxLayout(stripHost_);
    strip_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(stripHost_);
    // setWidget turns the content's background filling on; the host's background shows instead.
    stripHost_->setAutoFillBackground(false);
    column->addWidget(scroll);
    // From here on stripHost_ means the scroll area, so hiding it or fixing its height acts on the
    // whole strip. The content widget is reached through strip_->parentWidget().
    stripHost_ = scroll;

    connect(screenshot_, &QAbstractButton::clicked, this,
            &FeedbackAttachmentSection::captureScreen);
    connect(file_, &QAbstractButton::clicked, this, &FeedbackAttachmentSection::chooseFile);
    tracker_ = new FeedbackAppearanceTracker(this, [this](const FeedbackAppearance &) {
        restyle();
        rebuildStrip();
    });
    // The tracker's first call came before tracker_ was set.
    restyle();
    rebuildStrip();
}

// Does not emit attachmentsEdited, and an equal list is ignored, so a host may hand back the list
// it got from the signal without starting a loop or a rebuild.
void FeedbackAttachmentSection::setAttachments(std::vector<FeedbackAttachment> attachments) {
    if (attachments == attachments_)
        return;
    attachments_ = std::move(attachments);
    restyle();
    rebuildStrip();
}

// The list stays as it is, so only the buttons need refreshing.
void FeedbackAttachmentSection::setMaxCount(int maxCount) {
    maxCount_ = maxCount;
    restyle();
}

void FeedbackAttachmentSection::setCaptureScreen(CaptureScreen capture) {
    capture_ = std::move(capture);
    restyle();
}

// The limit is tested before the capture, so a full list costs no screenshot, and again by
// appendAttachment afterwards. A capture that returns nothing leaves the list unchanged and emits
// no signal.
void FeedbackAttachmentSection::captureScreen() {
    if (!capture_ || !attachmentButtonsEnabled(attachments_.size(), maxCount_))
        return;
    auto shot = capture_();
    if (shot && appendAttachment(attachments_, std::move(*shot), maxCount_))
        edited();
}

void FeedbackAttachmentSection::chooseFile() {
    if (!attachmentButtonsEnabled(attachments_.size(), maxCount_))
        return;
    // The section may be destroyed before the chooser answers; the QPointer then turns null and
    // the callback stops.
    QPointer<FeedbackAttachmentSection> self(this);
    platform::ImageFileChooser::current().choose(
        this, kitText("Chọn ảnh"), [self](std::optional<QString> path) {
            if (!self || !path)
                return;
            // The list may have filled up while the chooser was open.
            if (!attachmentButtonsEnabled(self->attachments_.size(), self->maxCount_))
                return;
            using Loaded = std::optional<FeedbackAttachment>;
            // QPromise cannot be copied; sharing it lets the worker's lambda be copied and keeps
            // the promise alive after this callback returns.
            auto promise = std::make_shared<QPromise<Loaded>>();
            promise->start();
            auto *watcher = new QFutureWatcher<Loaded>(self);
            // The section is both the watcher's parent and the connection's context, so if it is
            // destroyed while a file is loading, this handler does not run and self-> is never
            // used on a dead object. Connecting before setFuture makes sure that a quick result is
            // not missed.
            QObject::connect(watcher, &QFutureWatcherBase::finished, self, [self, watcher] {
                watcher->deleteLater();
                // A future can finish without a result, for example when cancelled, and result()
                // must not be called then.
                if (watcher->future().resultCount() == 0)
                    return;
                // Two files may be loading at once: with a limit of 2 and one picture in the list,
                // the first to finish is added and appendAttachment refuses the second.
                if (Loaded attachment = watcher->future().result())
                    if (appendAttachment(self->attachments_, std::move(*attachment),
                                         self->maxCount_))
                        self->edited();
            });
            watcher->setFuture(promise->future());
            // The worker holds only the promise and the path, never the section, so it can outlive
            // the form.
            QThreadPool::globalInstance()->start([promise, path = *path] {
                promise->addResult(attachmentFromFile(path));
                promise->finish();
            });
        });
}

// Runs after each change the user makes to attachments_. The signal comes last, so listeners find
// the buttons and the strip already up to date.
void FeedbackAttachmentSection::edited() {
    restyle();
    rebuildStrip();
    emit attachmentsEdited(attachments_);
}

void FeedbackAttachmentSection::restyle() {
    if (!tracker_)
        return;
    const FeedbackAppearance &app = tracker_->appearance();
    static_cast<QVBoxLayout *>(layout())->setSpacing(app.px(10));
    // Relies on the constructor adding the button row to the column first; another item at index 0
    // would break this cast.
    static_cast<QHBoxLayout *>(layout()->itemAt(0)->layout())->setSpacing(app.px(8));
    const bool enabled = attachmentButtonsEnabled(attachments_.size(), maxCount_);
    auto look = [&](const QString &icon) {
        ButtonLook l;
        l.fill = withAlpha(app.surfaceAlt, 0.8);
        l.stroke = app.border;
        l.foreground = enabled ? app.text : withAlpha(app.textSecondary, 0.6);
        l.iconColor = enabled ? app.accent : withAlpha(app.textSecondary, 0.6);
        l.radius = app.controlRadius;
        l.padding = QMargins(app.px(10), app.px(6), app.px(10), app.px(6));
        l.font = app.font(13, QFont::Medium);
        l.icon = icon;
        l.iconSide = app.px(15);
        return l;
    };
    screenshot_->setText(kitText("Chụp màn hình app"));
    screenshot_->setLook(look(QStringLiteral("camera.viewfinder")));
    // A missing capture hides the button, while a full list only disables it.
    screenshot_->setVisible(bool(capture_));
    screenshot_->setEnabled(enabled);
    file_->setText(kitText("Chọn ảnh"));
    file_->setLook(look(QStringLiteral("photo.on.rectangle")));
    file_->setEnabled(enabled);
}

// Replaces all cells instead of updating them, so the strip follows attachments_ in content and
// order, and new sizes and colours take effect.
void FeedbackAttachmentSection::rebuildStrip() {
    if (!tracker_)
        return;
    const FeedbackAppearance &app = tracker_->appearance();
    clearLayout(strip_);
    strip_->setSpacing(app.px(10));
    for (const auto &attachment : attachments_) {
        // The callback keeps the id and not an index or a reference, since both could go wrong
        // once attachments_ changes.
        const QUuid id = attachment.id;
        strip_->addWidget(new ThumbnailCell(
            attachment, app,
            [this, id] {
                removeAttachment(attachments_, id);
                edited();
            },
            strip_->parentWidget()));
    }
    // Takes the remaining width, so the cells stay together at the leading edge.
    strip_->addStretch(1);
    stripHost_->setVisible(!attachments_.empty());
    // Must match the height ThumbnailCell gives itself, its side plus the 6-pixel margin, or the
    // cells are cut off.
    stripHost_->setFixedHeight(app.px(84) + 6);
}

} // namespace hqxfeedbackkit
