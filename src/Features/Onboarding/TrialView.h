#pragma once
// The try-out screen: a top bar with the title, the countdown, the live speed and an "Esc"
// button, the caption, and the study pad over the try-out's session.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "Features/Onboarding/TrialModel.h"
#include "Features/Views/Page.h"
#include "Study/Views/Pad/StudyPadView.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace hqxthemekit {
class ThemeContext;
}

namespace onboarding {

class TrialView : public QWidget, public appviews::Page {
    Q_OBJECT

public:
    explicit TrialView(std::shared_ptr<app::AppCoordinator> app, TrialModel::Options options = {},
                       QWidget *parent = nullptr);
    ~TrialView() override;

    void activate() override;
    void deactivate() override;

    TrialModel &model() { return *model_; }
    studyviews::StudyPadView *pad() const { return pad_; }
    QString countdownText() const;
    QString speedText() const;
    // The item's step ("Lượt 2/2"); empty while none shows.
    QString roundText() const;
    QPushButton *escButton() const { return esc_; }

private:
    void sync();
    void buildPad();
    void restyle(const hqxthemekit::ThemeContext *c);

    std::unique_ptr<TrialModel> model_;
    QVBoxLayout *column_;
    QLabel *title_;
    QLabel *countdown_;
    QLabel *speed_;
    QLabel *round_;
    QPushButton *esc_;
    QLabel *caption_;
    QPointer<studyviews::StudyPadView> pad_;
};

} // namespace onboarding
