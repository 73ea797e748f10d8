// Renders every catalog theme, light and dark, to PNG files: HQXThemeGallery [output folder].
#include "Gallery.h"

#include "HQXThemeKit/ThemeDefinition.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv) {
    // Defaults to rendering without a display, but keeps a platform already set in the
    // environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    // Creates missing parent folders too and accepts an existing one.
    QDir().mkpath(out);
    QTextStream log(stdout);
    int failures = 0;
    for (const auto &theme : hqxthemekit::AppThemeDefinition::loadCatalog(std::nullopt, {})) {
        for (const bool dark : {false, true}) {
            const QString path = QDir(out).filePath(
                QStringLiteral("%1-%2.png").arg(theme.id, dark ? "dark" : "light"));
            const QImage image = hqxthemekit::gallery::renderGallery(theme, dark).image;
            // A null image counts as a failure without trying to save it.
            const bool ok = !image.isNull() && image.save(path);
            // One failure does not stop the run; the remaining pages are still written, and the
            // exit code reports it at the end.
            failures += ok ? 0 : 1;
            log << (ok ? "wrote " : "FAILED ") << path << Qt::endl;
        }
    }
    return failures == 0 ? 0 : 1;
}
