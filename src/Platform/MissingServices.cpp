#include "Platform/MissingServices.h"

#include <QMutex>
#include <QSet>

namespace platform {

Q_LOGGING_CATEGORY(lcDesktop, "quenwick.desktop", QtInfoMsg)

namespace {

QMutex mutex;
QSet<QString> reported;
QtMessageHandler previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg)
        if (const auto service = missingServiceOf(message)) {
            serviceMissing(*service, message);
            return;
        }
    if (previous)
        previous(type, context, message);
}

} // namespace

void serviceMissing(const QString &service, const QString &detail) {
    {
        QMutexLocker lock(&mutex);
        if (reported.contains(service))
            return;
        reported.insert(service);
    }
    qCDebug(lcDesktop).noquote() << "no" << service << "on this desktop:" << detail;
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
