#pragma once
// The XDG desktop portal's settings over the session bus (org.freedesktop.portal.Settings):
// reading one value and following changes.

#include <QString>
#include <QVariant>

#include <optional>

class QObject;

namespace hqxthemekit::portal {

// The portal wraps a value in one or two variants depending on its version: the value inside.
QVariant unwrap(QVariant value);

// The unwrapped value of `group` / `key`; none without a session bus, a portal or that setting.
// Waits half a second at most, so a missing portal does not hold up start-up.
std::optional<QVariant> readSetting(const QString &group, const QString &key);

// Connects the portal's SettingChanged(group, key, QDBusVariant value) to `slot` of `receiver`
// (a SLOT(...) signature). False without a session bus.
bool watchSettings(QObject *receiver, const char *slot);

} // namespace hqxthemekit::portal
