#pragma once
// The card of one segment on the speaking screen: picture, phrase (the graded transcript once
// read), IPA and meaning, the live level bars, the model-reading and microphone buttons, the
// error line, and after grading the figures, what was heard and the buttons to read again or go
// on, with the key help at the bottom. It keeps no state: `refresh` redraws it from the model.

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

#include "Features/Speaking/SpeakingModel.h"
#include "HQXThemeKit/ThemeDefinition.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace designsystem {
class BigButton;
}

namespace speaking {

// The level bars: one capsule per level, accent while recording.
class Waveform : public QWidget {
    Q_OBJECT
public:
    explicit Waveform(QWidget *parent = nullptr);
    void setLevels(const std::array<double, SpeakingModel::kLevels> &levels, bool active);
    void setLook(double k, QColor accent, QColor idle);
    // Height of a level's bar for scale `k`: k × max(level × 72, 4).
    static double barHeight(double level, double k);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::array<double, SpeakingModel::kLevels> levels_{};
    bool active_ = false;
    double k_ = 1;
    QColor accent_;
    QColor idle_;
};

// The graded words as rich text: ok in `positive`, wrong underlined in `warning`, missing
// struck through in `danger`, separated by single spaces.
QString coloredTranscript(const kqspeaking::SpeechGrader::Result &result,
                          const hqxthemekit::ThemeColorTokens &colors);

class SegmentCard : public QWidget {
    Q_OBJECT
public:
    // A segment's picture; null for none.
    using ImageSource = std::function<QImage(const kqtyping::Seg &)>;

    SegmentCard(SpeakingModel &model, QWidget *parent = nullptr);
    void setImageSource(ImageSource images) { images_ = std::move(images); }
    void refresh();
    // The most height the picture may take: in a short window the phrase and what answers the
    // learner come first. Below a small thumbnail's height the picture is left out.
    void setPictureRoom(int height);
    // The figures and their buttons beside the microphone rather than under it: the card is
    // shorter by the height of the controls.
    void setResultBesideControls(bool beside);
    bool resultBesideControls() const { return resultBeside_; }
    QLabel *picture() const { return picture_; }

    QToolButton *micButton() const { return mic_; }
    QToolButton *listenButton() const { return listen_; }
    designsystem::BigButton *againButton() const { return again_; }
    designsystem::BigButton *nextButton() const { return next_; }
    QLabel *headline() const { return headline_; }
    QLabel *caption() const { return caption_; }
    QLabel *errorLine() const { return error_; }
    // The figures, what was heard and the buttons, shown once graded.
    QWidget *resultBlock() const { return resultBlock_; }
    QLabel *heardLine() const { return heard_; }
    QLabel *helpLine() const { return help_; }
    const std::array<QLabel *, 3> &statLabels() const { return statLabels_; }
    const std::array<QLabel *, 3> &statValues() const { return statValues_; }

private:
    void restyle();

    SpeakingModel &model_;
    ImageSource images_;
    int pictureRoom_ = QWIDGETSIZE_MAX;
    double k_ = 1;
    hqxthemekit::ThemeColorTokens colors_;
    QLabel *picture_;
    QLabel *headline_;
    QLabel *ipa_;
    QLabel *meaning_;
    Waveform *waveform_;
    QToolButton *listen_;
    QToolButton *mic_;
    QLabel *caption_;
    QHBoxLayout *controls_;
    QVBoxLayout *micColumn_;
    QWidget *balance_;
    QLabel *error_;
    QWidget *resultBlock_;
    int resultIndex_ = 0; // its place in the card's column
    bool resultBeside_ = false;
    std::array<QLabel *, 3> statLabels_{};
    std::array<QLabel *, 3> statValues_{};
    QLabel *heard_;
    designsystem::BigButton *again_;
    designsystem::BigButton *next_;
    QLabel *help_;
};

} // namespace speaking
