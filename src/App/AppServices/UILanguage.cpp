/*
 * Holds the run's interface language in one function-local string, which apply fills from the
 * settings and the queries read. Storing a choice leaves that string alone, so a new choice shows
 * only after the restart that relaunch asks for by signal.
 */
#include "App/AppServices/UILanguage.h"

#include <QLocale>
#include <QSettings>

#include "Localization/Localization.h"

namespace appservices {

namespace {
std::string &current() {
    static std::string language = "vi";
    return language;
}
} // namespace

const std::string &UILanguage::launched() {
    return current();
}

bool UILanguage::underTestHost() {
    return qEnvironmentVariableIsSet("XCTestConfigurationFilePath");
}

void UILanguage::apply(QSettings &defaults) {
    std::string language = "vi";
    if (!underTestHost()) {
        const QVariant stored = defaults.value(QStringLiteral("uiLanguage"));
        if (stored.isValid() && stored.canConvert<QString>() && !stored.toString().isEmpty())
            language = stored.toString().toStdString();
    }
    current() = language;
    // Must follow the assignment above, since isEnglish reads the kept language. Stored text other
    // than "en" or "system" therefore gives Vietnamese texts.
    l10n::setLanguage(isEnglish() ? "en" : "vi");
}

void UILanguage::store(QSettings &defaults, const std::string &language) {
    defaults.setValue(QStringLiteral("uiLanguage"), QString::fromStdString(language));
    defaults.sync();
}

QStringList UILanguage::systemLanguages() {
    return QLocale::system().uiLanguages();
}

bool UILanguage::prefersEnglish(const QStringList &languages) {
    for (const QString &l : languages) {
        // Cuts at either separator, so "en-US" and "en_US" both give "en". Other languages are
        // passed over: "fr-FR", "en-US", "vi-VN" prefers English.
        const QString primary = l.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
        if (primary == QLatin1String("en"))
            return true;
        if (primary == QLatin1String("vi"))
            return false;
    }
    return false;
}

RelaunchRequests &UILanguage::requests() {
    // Never deleted, so the object outlives static destruction at exit.
    static RelaunchRequests *requests = new RelaunchRequests;
    return *requests;
}

void UILanguage::relaunch() {
    emit requests().relaunchRequested();
}

bool UILanguage::isEnglish() {
    if (current() == "en")
        return true;
    if (current() == "system")
        return prefersEnglish(systemLanguages());
    return false;
}

} // namespace appservices
