#pragma once

#include "HQXThemeKit/ThemeDefinition.h"

#include <QList>
#include <QString>

#include <optional>

namespace hqxthemekit {

// Location of the kit's own catalog (a Qt resource compiled into the kit).
QString kitCatalogFile();

// loadCatalog with the kit's catalog file given: the host catalog file when usable, else the kit
// catalog file when usable, else the classic theme; then the extra themes merged.
QList<AppThemeDefinition> loadCatalogFiles(const std::optional<QString> &hostCatalogFile,
                                           const QString &kitCatalog,
                                           const QList<AppThemeDefinition> &extraThemes);

// Base list with extra themes merged by id: a new id goes to the end, an existing id is
// replaced in place, and of several extras with one id the last wins at the first's position.
QList<AppThemeDefinition> mergeThemes(const QList<AppThemeDefinition> &base,
                                      const QList<AppThemeDefinition> &extraThemes);

} // namespace hqxthemekit
