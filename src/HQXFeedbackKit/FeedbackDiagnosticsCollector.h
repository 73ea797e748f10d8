#pragma once
// What the feedback service learns about the installation: a stable device id per application,
// the versions, the machine's model and the locale.

#include "HQXFeedbackKit/FeedbackConfiguration.h"
#include "HQXFeedbackKit/FeedbackModels.h"

#include <QString>

#include <optional>

namespace hqxfeedbackkit::FeedbackDiagnosticsCollector {

inline const QString deviceIdKeyPrefix = QStringLiteral("hqx.feedback.device_id.");
inline const QString productNamePath = QStringLiteral("/sys/class/dmi/id/product_name");

// A lower-case random UUID kept in the application's default QSettings under
// "hqx.feedback.device_id." + appId; made on first use (or when the stored value is empty).
QString stableDeviceID(const QString &appId);

// platform "linux", osVersion from QSysInfo ("debian 12"), deviceModel from hardwareModel() else
// "PC", locale QLocale::system().name(), version and build from `appInfo` else "0.0.0" and "1".
FeedbackDiagnostics collect(const QString &appId, const FeedbackAppContext &context,
                            const FeedbackAppInfo &appInfo);

// The machine's product name from the firmware tables; nothing when unreadable or blank.
std::optional<QString> hardwareModel(const QString &path = productNamePath);

} // namespace hqxfeedbackkit::FeedbackDiagnosticsCollector
