#pragma once
// The survey banner of the home page: the kit's banner for the home placement without the
// quick-feedback shortcut, in the application's theme, inset like the home page's cards. Each time
// it shows, and whenever another user signs in, it configures the kit and refreshes the survey feed
// (the store skips a refresh within a minute of the last one); under a test host it does neither.
// Hidden while the banner has nothing to show; the first fetch runs once the event loop turns after
// construction. Its survey button sets the coordinator's surveyRequest, so the survey's sheet opens
// through the main window's sheet host.

#include <QPointer>
#include <QWidget>

#include <optional>

namespace app {
class AppCoordinator;
}
namespace hqxfeedbackkit {
class SurveyPromptBanner;
}

namespace features::feedback {

class QuenwickHomeFeedbackBanner : public QWidget {
    Q_OBJECT

public:
    explicit QuenwickHomeFeedbackBanner(app::AppCoordinator &app, QWidget *parent = nullptr);

    hqxfeedbackkit::SurveyPromptBanner *banner() const { return banner_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void followBanner();
    void followUser();
    void fetch();

    QPointer<app::AppCoordinator> app_;
    hqxfeedbackkit::SurveyPromptBanner *banner_;
    std::optional<QString> userId_;
};

} // namespace features::feedback
