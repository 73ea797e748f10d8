// Where the room service lives. The base address is a setting ("roomsURL" in the application's
// settings); every caller (room entry, compete pane, projector window) reads this one value.
#pragma once

#include <QSettings>
#include <QString>
#include <QUrl>

namespace kqcompete {

struct RoomSettings {
    static inline const QString baseKey = QStringLiteral("roomsURL");
    // No room service is deployed yet: the default never resolves.
    static inline const QString defaultBase = QStringLiteral("https://rooms.quenwick.invalid");

    // The "roomsURL" value when it is a valid http(s) address, else the default.
    static QUrl base(const QSettings &settings);
};

} // namespace kqcompete
