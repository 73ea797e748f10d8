/*
 * Supplies the welcome screen's fixed lists and turns its two actions into a screen change or a
 * stored language followed by a restart.
 */
#include "Features/Onboarding/WelcomeModel.h"

#include "App/AppServices/UILanguage.h"
#include "App/Coordinator/AppCoordinator.h"

namespace onboarding {

const std::vector<LanguageOption> &languageOptions() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<LanguageOption> options = {{"vi", "Tiếng Việt"}, {"en", "English"}};
    return options;
}

const std::vector<Benefit> &benefits() {
    // WelcomeView matches its rows to these entries by index, so the list must not change while
    // the program runs.
    static const std::vector<Benefit> rows = {
        {"keyboard", "Gõ để nhớ", "Nhìn nghĩa và ảnh, gõ lại cụm tiếng Anh, nghe giọng đọc."},
        {"arrow.counterclockwise", "Ôn đúng lúc",
         "App nhắc lại cụm bạn sắp quên, gợi ý giảm dần khi bạn nhớ."},
        {"flame", "Thành thói quen", "Đặt mục tiêu phút mỗi ngày và giữ chuỗi ngày học."},
    };
    return rows;
}

std::string runningLanguage(const std::vector<std::string> &preferred) {
    return preferred.empty() ? "vi" : preferred.front();
}

std::optional<std::string> languageToStore(const std::string &running, const std::string &chosen) {
    if (chosen == running)
        return std::nullopt;
    return chosen;
}

WelcomeModel::WelcomeModel(std::shared_ptr<app::AppCoordinator> app, QSettings *defaults,
                           std::string running)
    : app_(std::move(app)), defaults_(defaults), running_(std::move(running)) {}

void WelcomeModel::start() {
    if (app_)
        app_->setScreen(app::Screen::trial());
}

// With "vi" running, "en" is stored and the program relaunches, while "vi" does neither. Storing
// comes before the relaunch so that the next start can find the choice.
void WelcomeModel::chooseLanguage(const std::string &value) {
    const auto stored = languageToStore(running_, value);
    if (!stored)
        return;
    if (defaults_)
        appservices::UILanguage::store(*defaults_, *stored);
    appservices::UILanguage::relaunch();
}

} // namespace onboarding
