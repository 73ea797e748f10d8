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
    // Whether `base` is the built-in address: no room service has been set.
    static bool isBuiltIn(const QUrl &base);
    // The settings file the program reads "roomsURL" from.
    static QString settingsFile();
    // Says that no room service is set and where to set one.
    static QString notSetText(const QString &file = settingsFile());
    // Says that the room service's host has no address.
    static QString notFoundText(const QString &host);
};

} // namespace kqcompete
