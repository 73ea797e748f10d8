/*
 * Loads the theme list from the first usable source: the host's file, the kit's own file, then one
 * theme built in code. A source counts only as a whole, so a file that fails to parse contributes
 * nothing. Extra themes are merged last, over whichever base was found, and since no base can be
 * empty the result holds at least one theme.
 */
#include "HQXThemeKit/ThemeCatalog.h"

#include "HQXThemeKit/ThemeJson.h"
#include "HQXThemeKit/ThemeLog.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace hqxthemekit {

Q_LOGGING_CATEGORY(lcThemeKit, "hqxthemekit")

namespace {

// Tells readCatalogFile whether absence matters: a host may have no catalog, so that passes
// silently, while a missing kit file is logged.
enum class Source { host, kit };

// The themes of a catalog file, or nothing when it is missing, unreadable, malformed or empty.
std::optional<QList<AppThemeDefinition>> readCatalogFile(const QString &path, Source source) {
    QFile file(path);
    if (!file.exists()) {
        if (source == Source::kit)
            qCWarning(lcThemeKit) << "theme catalog resource" << path
                                  << "is missing; using the built-in theme";
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcThemeKit) << "cannot read theme catalog" << path << file.errorString();
        return std::nullopt;
    }
    QString error;
    const auto catalog = catalogFromJson(file.readAll(), &error);
    if (!catalog) {
        qCWarning(lcThemeKit) << "theme catalog" << path << "is unusable:" << error;
        return std::nullopt;
    }
    // An empty list counts as a failure, so that the caller goes on to the next source instead of
    // ending up with no theme.
    if (catalog->themes.isEmpty()) {
        qCWarning(lcThemeKit) << "theme catalog" << path << "holds no theme";
        return std::nullopt;
    }
    return catalog->themes;
}

AppThemeDefinition makeClassic() {
    AppThemeDefinition t;
    t.id = QStringLiteral("classic");
    t.nameVi = QStringLiteral("Cổ điển");
    t.taglineVi = QStringLiteral("Giấy ấm, gốm nung và nét chữ thư thái");
    t.nameEn = QStringLiteral("Classic");
    t.taglineEn = QStringLiteral("Warm paper, terracotta ink and calm typography");
    t.isDark = false;
    // The values are matched by position, here and in the groups below, so their order must follow
    // the fields of each struct.
    t.color = {"#FAF6F0", "#FFFDF9", "#F2EAE0", "#2B211B", "#5E4F45", "#B8523A", "#4B7358",
               "#3E6B4D", "#8C4D00", "#B54852", "#DFD4C5", "#FFFFFF", "#FFFDF9"};
    t.altColor = ThemeColorTokens{"#17100D", "#221814", "#2E211B", "#F6EFE6", "#C7B5A5",
                                  "#E46A52", "#72B389", "#6CD494", "#F5B041", "#FF808B",
                                  "#47362D", "#160B08", "#221814"};
    t.font = {"serif", "system", 1.0, true};
    t.radius = {20, 14, 12, 999};
    t.border = {1.0, "solid"};
    t.shadow = {"soft", 0, 4, 12, "#1A2B211B"};
    t.shape = {"standard", "floating"};
    t.deco = {"classicPaper", "classicStamp", "ribbon", false};
    return t;
}

} // namespace

const AppThemeDefinition &AppThemeDefinition::classicFallback() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const AppThemeDefinition classic = makeClassic();
    return classic;
}

QString kitCatalogFile() {
    return QStringLiteral(":/HQXThemeKit/themes.json");
}

QList<AppThemeDefinition> mergeThemes(const QList<AppThemeDefinition> &base,
                                      const QList<AppThemeDefinition> &extraThemes) {
    if (extraThemes.isEmpty())
        return base;
    // The hash holds the winning definition for an id, the list its position. Base a, b with
    // extras b', c, c' gives the order a, b, c and the result a, b', c'.
    QHash<QString, AppThemeDefinition> byId;
    QList<QString> order;
    for (const auto &t : base) {
        byId.insert(t.id, t);
        order.append(t.id);
    }
    for (const auto &t : extraThemes) {
        // Must be tested before the insert below, which would make every id look known and drop
        // new themes from the order.
        if (!byId.contains(t.id))
            order.append(t.id);
        byId.insert(t.id, t);
    }
    QList<AppThemeDefinition> out;
    out.reserve(order.size());
    for (const auto &id : order)
        out.append(byId.value(id));
    return out;
}

QList<AppThemeDefinition> loadCatalogFiles(const std::optional<QString> &hostCatalogFile,
                                           const QString &kitCatalog,
                                           const QList<AppThemeDefinition> &extraThemes) {
    std::optional<QList<AppThemeDefinition>> base;
    if (hostCatalogFile)
        base = readCatalogFile(*hostCatalogFile, Source::host);
    if (!base)
        base = readCatalogFile(kitCatalog, Source::kit);
    // Last resort, reached when neither file gave a theme.
    if (!base)
        base = QList<AppThemeDefinition>{AppThemeDefinition::classicFallback()};
    return mergeThemes(*base, extraThemes);
}

QList<AppThemeDefinition>
AppThemeDefinition::loadCatalog(const std::optional<QString> &bundle,
                                const QList<AppThemeDefinition> &extraThemes) {
    // Stays empty without a bundle, which skips the host step altogether. Otherwise the host's
    // file is themes.json directly inside the bundle directory.
    std::optional<QString> hostFile;
    if (bundle)
        hostFile = QDir(*bundle).filePath(QStringLiteral("themes.json"));
    return loadCatalogFiles(hostFile, kitCatalogFile(), extraThemes);
}

} // namespace hqxthemekit
