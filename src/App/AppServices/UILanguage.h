#pragma once
// The interface language of the run: "vi", "en" or "system", stored under "uiLanguage" (absent:
// "vi"), fixed once at start before any text is looked up, and changed only by a relaunch. Under a
// test host ("XCTestConfigurationFilePath" set) the language is always "vi". The welcome screen
// and the settings store a new choice, then call `relaunch`.

#include <QObject>
#include <QStringList>

#include <string>

class QSettings;

namespace appservices {

class UILanguage {
public:
    // The language chosen at this launch; "vi" until `apply` runs. Any other stored text is
    // carried through unchanged.
    static const std::string &launched();
    // Reads the choice, keeps it in `launched` and sets the texts' language.
    static void apply(QSettings &defaults);
    // "en"; or "system" when the desktop's first language the program has a table for is English.
    static bool isEnglish();
    // The desktop's languages, most preferred first ("vi-VN", "en-US", ...).
    static QStringList systemLanguages();
    // Whether the first of `languages` that the program speaks (vi, en) is English.
    static bool prefersEnglish(const QStringList &languages);
    static bool underTestHost();
    // Keeps `language` under "uiLanguage" for the next start; this run keeps its language.
    static void store(QSettings &defaults, const std::string &language);

    // Asks the program to quit through its guarded quit and start again (the learner may still
    // choose to stay in an unfinished lesson). Main thread only.
    static void relaunch();
    // Where `relaunch` is heard: the program connects to its signal.
    static class RelaunchRequests &requests();
};

class RelaunchRequests : public QObject {
    Q_OBJECT

signals:
    void relaunchRequested();
};

} // namespace appservices
