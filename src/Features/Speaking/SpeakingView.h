#pragma once
// The speaking practice screen: the top bar (title, progress, segment counter, where speech is
// recognised, leave button), a rule, and the segment card, or a notice when the unit cannot be
// opened. Key presses reach the model with their phase: a held Space's auto-repeat, which X11
// sends as release and press pairs, counts as repeat and never ends the reading.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "Features/Speaking/SegmentCard.h"
#include "Features/Speaking/SpeakingModel.h"
#include "Features/Views/Page.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace designsystem {
class FittedScale;
}

namespace app {
class AppCoordinator;
}
namespace hqxthemekit {
class ThemedProgressBar;
}

namespace speaking {

class SpeakingView : public QWidget, public appviews::Page {
    Q_OBJECT

public:
    // Without `input`, pocketsphinx on this machine.
    SpeakingView(std::shared_ptr<app::AppCoordinator> app, std::string unitID,
                 std::unique_ptr<SpeechInput> input = nullptr, QWidget *parent = nullptr);
    ~SpeakingView() override;

    void activate() override;
    void deactivate() override;

    SpeakingModel &model() { return *model_; }
    SegmentCard *card() const { return card_; }
    // Where the card finds an item's picture; set before the view is shown.
    void setImageSource(SegmentCard::ImageSource images) { images_ = std::move(images); }
    QPushButton *leaveButton() const { return leave_; }
    QMessageBox *leaveQuestion() const { return question_; }
    QLabel *counterLabel() const { return counter_; }
    QLabel *deviceLabel() const { return device_; }

    // The interface size the card draws at: the window's where the card fits below the top bar;
    // else the largest that fits, never below its 100 % size.
    double cardScale() const;
    QScrollArea *cardScroll() const { return scroll_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void refresh();
    void restyle();
    void followLeaveQuestion();
    // Sizes the card for the room below the top bar: the phrase and what answers the learner at
    // the largest scale that fits, the picture in what they leave.
    void fitCard();
    // Scrolls the card so that what answered the learner's last key (the message, the score) is
    // in view, once the card has laid it out.
    void revealAnswer();

    std::shared_ptr<app::AppCoordinator> app_;
    SpeakingModel *model_;
    QWidget *bar_;
    QLabel *title_;
    hqxthemekit::ThemedProgressBar *progress_;
    QLabel *counter_;
    QLabel *device_;
    QPushButton *leave_;
    QWidget *rule_;
    SegmentCard *card_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    designsystem::FittedScale *cardScale_ = nullptr;
    // What the card showed when it was last sized: its segment, message and score.
    QString fittedFor_;
    bool fitting_ = false;
    // What answers the learner now: 0 nothing, 1 the message, 2 the score.
    int answer_ = 0;
    QWidget *notice_ = nullptr;
    QPointer<QMessageBox> question_;
    bool active_ = false;
    SegmentCard::ImageSource images_;
};

} // namespace speaking
