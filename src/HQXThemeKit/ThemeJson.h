#pragma once

#include "HQXThemeKit/ThemeDefinition.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace hqxthemekit {

// Root of a catalog file: { "schemaVersion": Int, "themes": [theme, ...] }.
struct ThemeCatalog {
    qint64 schemaVersion = 1;
    QList<AppThemeDefinition> themes;
    bool operator==(const ThemeCatalog &) const = default;
};

// Strict reading: every key is required except "altColor" (absent or null: no second palette);
// a null or a value of the wrong JSON type fails the whole record. Unknown keys are ignored;
// floating-point fields take any JSON number. On failure `error` (when given) says where.
std::optional<AppThemeDefinition> themeFromJson(const nlohmann::json &j, QString *error = nullptr);
std::optional<ThemeCatalog> catalogFromJson(const nlohmann::json &j, QString *error = nullptr);
// Parses the bytes first; malformed JSON fails like a bad record.
std::optional<ThemeCatalog> catalogFromJson(const QByteArray &bytes, QString *error = nullptr);

// Writing keeps the declaration order of the fields and leaves out a missing "altColor".
nlohmann::ordered_json themeToJson(const AppThemeDefinition &theme);
nlohmann::ordered_json catalogToJson(const ThemeCatalog &catalog);

} // namespace hqxthemekit
