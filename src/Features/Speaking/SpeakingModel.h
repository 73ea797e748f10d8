#pragma once
// The speaking practice screen's state and operations, apart from its widgets: the unit's
// segments, the reading in progress (recording, grading, graded), the scores and speeds of the
// segments moved past, the half-done unit published to the coordinator, and how the unit ends.
// Space held records, its release grades; Return goes on; Escape leaves.

#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Features/Speaking/SpeechInput.h"
#include "KQSpeaking/SpeechGrader.h"
#include "KQTyping/Lesson.h"

namespace app {
class AppCoordinator;
}

namespace speaking {

enum class KeyPhase { down, repeat, up };

// What the screen says when recognition cannot run here, naming what to install or plug in; empty
// when it can.
std::string notReadyMessage(SpeechReadiness readiness);

class SpeakingModel : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t kLevels = 48;

    SpeakingModel(std::shared_ptr<app::AppCoordinator> app, std::string unitID,
                  std::unique_ptr<SpeechInput> input, QObject *parent = nullptr);
    ~SpeakingModel() override;

    // The screen comes on screen / goes.
    void show();
    void disappear();

    // The key map: true when the key was handled.
    bool handle(int key, KeyPhase phase, const QString &text);

    void start();  // begins a reading of the current segment
    void stop();   // ends the reading and grades it
    void listen(); // plays the model reading
    void readAgain();
    void next();
    // "Thoát (Esc)": asks first while a half-done unit is published, else leaves.
    void leave();
    void quit();
    void setAskLeave(bool ask);

    const std::string &unitID() const { return unitID_; }
    const std::vector<kqtyping::Seg> &segs() const { return segs_; }
    std::size_t index() const { return i_; }
    const kqtyping::Seg *current() const { return i_ < segs_.size() ? &segs_[i_] : nullptr; }
    bool isLast() const { return i_ + 1 >= segs_.size(); }
    bool listening() const { return listening_; }
    bool grading() const { return grading_; }
    bool authorized() const { return authorized_; }
    const std::optional<kqspeaking::SpeechGrader::Result> &result() const { return result_; }
    const std::string &heard() const { return heard_; }
    const std::vector<int> &scores() const { return scores_; }
    const std::vector<int> &wpms() const { return wpms_; }
    const std::optional<std::string> &error() const { return error_; }
    bool askLeave() const { return askLeave_; }
    const std::array<double, kLevels> &levels() const { return levels_; }
    std::string title() const;
    // "Cụm 2/4".
    std::string counter() const;
    // The leave question's message.
    std::string leaveWarning() const;

signals:
    void changed();
    // A new microphone level; nothing else changed.
    void levelsChanged();

private:
    void finish(bool done);
    void publishPending(std::size_t done);
    bool mustAsk() const;
    void grade(std::uint64_t reading, const std::string &target, HeardWords words);

    std::shared_ptr<app::AppCoordinator> app_;
    std::string unitID_;
    std::unique_ptr<SpeechInput> input_;
    std::vector<kqtyping::Seg> segs_;
    std::size_t i_ = 0;
    bool listening_ = false;
    bool authorized_ = false;
    bool grading_ = false;
    std::optional<kqspeaking::SpeechGrader::Result> result_;
    std::string heard_;
    std::vector<int> scores_;
    std::vector<int> wpms_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::optional<std::string> error_;
    bool askLeave_ = false;
    std::array<double, kLevels> levels_{};
    std::uint64_t reading_ = 0; // numbers the readings, so a late answer of a left one is dropped
    bool finished_ = false;
};

} // namespace speaking
