#pragma once
// What the welcome screen shows and does: the interface-language options, the three benefits of
// the method, the try-out as its one action, and the language choice that restarts the program.

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSettings;

namespace app {
class AppCoordinator;
}

namespace onboarding {

struct LanguageOption {
    std::string value; // "vi", "en"
    std::string label; // shown as it stands, in every language
};
const std::vector<LanguageOption> &languageOptions();

struct Benefit {
    std::string symbol; // the icon table's name
    std::string title;  // text keys
    std::string detail;
};
const std::vector<Benefit> &benefits();

// The language the program runs in: the first of `preferred`, "vi" when there is none.
std::string runningLanguage(const std::vector<std::string> &preferred);

// The language to store and restart into when the learner picks `chosen`; none when it is the one
// already running.
std::optional<std::string> languageToStore(const std::string &running, const std::string &chosen);

class WelcomeModel {
public:
    // `running` is the language the texts are shown in.
    WelcomeModel(std::shared_ptr<app::AppCoordinator> app, QSettings *defaults,
                 std::string running);

    // The language the picker shows.
    const std::string &shownLanguage() const { return running_; }
    // The try-out: the coordinator's screen becomes `trial`.
    void start();
    // Stores another language under "uiLanguage" and asks the program to restart (the next
    // start applies it); nothing for the running one.
    void chooseLanguage(const std::string &value);

private:
    std::shared_ptr<app::AppCoordinator> app_;
    QSettings *defaults_;
    std::string running_;
};

} // namespace onboarding
