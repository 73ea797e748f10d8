#include "Platform/MissingServices.h"

#include <QMutex>
#include <QSet>

namespace platform {

Q_LOGGING_CATEGORY(lcDesktop, "quenwick.desktop", QtInfoMsg)

namespace {

QMutex mutex;
QSet<QString> reported;
QtMessageHandler previous = nullptr;

// The line to log for this report, only the first time the service is reported missing.
std::optional<QString> firstReport(const QString &service, const QString &detail) {
    QMutexLocker lock(&mutex);
    if (reported.contains(service))
        return std::nullopt;
    reported.insert(service);
    return QStringLiteral("no %1 on this desktop: %2").arg(service, detail);
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg)
        if (const auto service = missingServiceOf(message)) {
            // Straight to the next handler: logging from inside a handler would bypass it.
            const auto line = firstReport(*service, message);
            if (line && previous && lcDesktop().isDebugEnabled()) {
                const QMessageLogContext desktop(context.file, context.line, context.function,
                                                 lcDesktop().categoryName());
                previous(QtDebugMsg, desktop, *line);
            }
            return;
        }
    if (previous)
        previous(type, context, message);
}

} // namespace

void serviceMissing(const QString &service, const QString &detail) {
    if (const auto line = firstReport(service, detail))
        qCDebug(lcDesktop).noquote() << *line;
}

std::optional<QString> missingServiceOf(const QString &qtWarning) {
    // Qt Multimedia's PulseAudio back end, when no sound server answers.
    if (qtWarning.startsWith(QLatin1String("PulseAudioService: pa_context_connect() failed")) ||
        qtWarning.startsWith(QLatin1String("PulseAudioService: pa_context_new() failed")))
        return QStringLiteral("sound server");
    return std::nullopt;
}

void quietMissingServiceWarnings() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    previous = qInstallMessageHandler(handler);
}

} // namespace platform
