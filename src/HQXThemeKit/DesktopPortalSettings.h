#pragma once
// The XDG desktop portal's settings over the session bus (org.freedesktop.portal.Settings):
// reading one value and following changes.

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QObject;

namespace hqxthemekit::portal {

// The portal wraps a value in one or two variants depending on its version: the value inside.
QVariant unwrap(QVariant value);

// Asks for `group` / `key` without waiting: `done` gets the unwrapped value, or none without a
// session bus, a portal or that setting (at once when there is no bus, else when the answer comes,
// half a second at most). Nothing is called once `context` is gone.
void readSetting(const QString &group, const QString &key, QObject *context,
                 std::function<void(std::optional<QVariant>)> done);

// Connects the portal's SettingChanged(group, key, QDBusVariant value) to `slot` of `receiver`
// (a SLOT(...) signature). False without a session bus.
bool watchSettings(QObject *receiver, const char *slot);

// readSetting, then watchSettings once the answer is in: `done` gets the state up to the moment
// changes start coming to `slot`.
void readAndWatch(const QString &group, const QString &key, QObject *receiver, const char *slot,
                  std::function<void(std::optional<QVariant>)> done);

} // namespace hqxthemekit::portal
