#pragma once
// Pictures for feedback: the program's own window captured, and any image squeezed into a JPEG
// under a byte limit (scaling ladder 1440, 1080, 720 px; quality ladder 82, 65, 48, 32; the first
// combination that fits wins, each size starting again from the source). Main thread.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

#include <optional>

class QWidget;

namespace hqxfeedbackkit::FeedbackDiagnosticsCollector {

// Set to true on the kit's own dialogs, so that a capture takes the window they belong to.
inline constexpr char kitDialogProperty[] = "hqxFeedbackKitDialog";

// The size `size` takes with its longest side brought down to `maxDimension` (each side floored,
// at least 1); unchanged when it already fits.
QSize resizedSize(QSize size, int maxDimension);
QImage resized(const QImage &image, int maxDimension);

// The JPEG of `image` (alpha laid over white) within `maxBytes`; nothing when none fits.
std::optional<QByteArray> compressJPEG(const QImage &image, qsizetype maxBytes);

// Decodes `data` (any format Qt reads, turned upright, decoded at most 1440 px on its longest
// side) and compresses it with compressJPEG; nothing when it cannot be decoded or fit.
std::optional<QByteArray> normalizeImageData(const QByteArray &data, qsizetype maxBytes);

// The window a screenshot shows: the first visible main window among `topLevels`; without one,
// `active`, or the window it belongs to when it is a kit dialog.
QWidget *screenshotTarget(QWidget *active, const QList<QWidget *> &topLevels);

// A JPEG of the program's window (QWidget::grab, never the desktop) within 420000 bytes;
// nothing without a window or when it is 10 px or less on a side.
std::optional<QByteArray> captureCurrentAppWindowJPEG();

} // namespace hqxfeedbackkit::FeedbackDiagnosticsCollector
