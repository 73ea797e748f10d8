#pragma once
// The feedback hub where the program shows it (the settings window's feedback tab, embedded):
// the kit's hub over the shared store in the application's theme; it configures the kit when
// built and each time it shows.

#include <QPointer>
#include <QWidget>

namespace app {
class AppCoordinator;
}
namespace hqxfeedbackkit {
class FeedbackHubView;
}

namespace features::feedback {

class QuenwickFeedbackHub : public QWidget {
    Q_OBJECT

public:
    QuenwickFeedbackHub(app::AppCoordinator &app, bool embedded, QWidget *parent = nullptr);

    hqxfeedbackkit::FeedbackHubView *hub() const { return hub_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<app::AppCoordinator> app_;
    hqxfeedbackkit::FeedbackHubView *hub_;
};

} // namespace features::feedback
