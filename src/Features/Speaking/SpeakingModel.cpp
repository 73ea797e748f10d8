/*
 * Runs one speaking lesson: segments are recorded, graded and scored in turn, and the mean figures
 * go to the app at the end. `show` loads the segments; for each one `start`, `stop`, `grade` and
 * `next` follow, with `listening_`, `grading_` and `result_` marking the stage. Grading comes back
 * through a callback, so `reading_` numbers the readings and an answer to an old one is dropped. A
 * Pending record handed to the app carries a save callback for a lesson left early, and
 * `finished_` stops that callback from storing again.
 */
#include "Features/Speaking/SpeakingModel.h"

#include <QPointer>

#include <algorithm>
#include <numeric>

#include "App/AppServices/Speaker.h"
#include "App/Coordinator/AppCoordinator.h"
#include "Localization/Localization.h"

namespace speaking {

namespace {

// Empty input gives 0, which happens to the speeds when none was measured. The sum is a `long
// long` to avoid overflow, and the division drops the fraction: 80, 85 and 85 give 83.
int mean(const std::vector<int> &values) {
    if (values.empty())
        return 0;
    return static_cast<int>(std::accumulate(values.begin(), values.end(), 0LL) /
                            static_cast<long long>(values.size()));
}

} // namespace

std::string notReadyMessage(SpeechReadiness readiness) {
    switch (readiness) {
    case SpeechReadiness::ready:
        return {};
    case SpeechReadiness::noModel:
        return l10n::tr("Máy chưa có bộ nhận giọng tiếng Anh. Cài gói pocketsphinx-en-us (sudo apt "
                        "install pocketsphinx-en-us) rồi mở lại bài này.");
    case SpeechReadiness::noMicrophone:
        return l10n::tr("Chưa thấy micro nào. Cắm micro hoặc chọn thiết bị thu âm trong cài đặt âm "
                        "thanh của máy rồi nhấn Space lần nữa.");
    }
    return {};
}

SpeakingModel::SpeakingModel(std::shared_ptr<app::AppCoordinator> app, std::string unitID,
                             std::unique_ptr<SpeechInput> input, QObject *parent)
    : QObject(parent), app_(std::move(app)), unitID_(std::move(unitID)), input_(std::move(input)) {}

SpeakingModel::~SpeakingModel() {
    // The handler set in `show` captures `this`, so it is removed before the members it writes to
    // are destroyed.
    input_->setLevelHandler({});
}

void SpeakingModel::show() {
    // The newest level enters at the right and the oldest drops out at the left. Clamping to 0–1
    // keeps the bars within the waveform's height.
    input_->setLevelHandler([this](double level) {
        std::shift_left(levels_.begin(), levels_.end(), 1);
        levels_.back() = std::clamp(level, 0.0, 1.0);
        emit levelsChanged();
    });
    // The paragraphs are flattened into one list of segments. If no lesson is found the list stays
    // empty, and `handle` then accepts no key.
    segs_.clear();
    if (const auto lesson = app_->lesson(unitID_, std::nullopt, std::nullopt, std::nullopt, true))
        for (const auto &para : lesson->paras)
            segs_.insert(segs_.end(), para.begin(), para.end());
    started_ = std::chrono::steady_clock::now();
    emit changed();
}

// `pending` is a copy because its `save` clears the app's own record, and the callback must
// outlive that while it runs.
void SpeakingModel::disappear() {
    if (const auto speaker = app_->speaker())
        speaker->stopPlayerAndSynth();
    // A close or quit that did not go through the guards still keeps what was earned.
    if (const auto pending = app_->pending(); pending && pending->save && !finished_)
        pending->save();
}

std::string SpeakingModel::title() const {
    return l10n::tr("Speaking · %@", {app_->unitTitle(unitID_)});
}

// The cap matters for an empty lesson, which shows 0/0 instead of 1/0.
std::string SpeakingModel::counter() const {
    const auto total = static_cast<long long>(segs_.size());
    const long long position = std::min(static_cast<long long>(i_) + 1, total);
    return l10n::tr("Cụm %lld/%lld", {position, total});
}

std::string SpeakingModel::leaveWarning() const {
    const auto &pending = app_->pending();
    if (!pending)
        return {};
    return l10n::tr("Đã làm %lld/%lld cụm. Tiến độ đã học vẫn được lưu.",
                    {pending->done, pending->total});
}

// Returns true when the key is used up here, even if it had no effect.
bool SpeakingModel::handle(int key, KeyPhase phase, const QString &text) {
    if (i_ >= segs_.size())
        return false;
    // Space comes before the phase checks below because its release matters too. Repeats, and
    // presses while listening or grading, are swallowed.
    if (key == Qt::Key_Space) {
        if (phase == KeyPhase::down && !listening_ && !grading_)
            start();
        else if (phase == KeyPhase::up && listening_)
            stop();
        return true;
    }
    // Other held keys are swallowed as well, so holding Enter does not run on through the
    // segments.
    if (phase == KeyPhase::repeat)
        return true;
    if (phase == KeyPhase::up)
        return false;
    if (key == Qt::Key_Escape) {
        leave();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && result_) {
        next();
        return true;
    }
    if (text == QLatin1String("n")) {
        listen();
        return true;
    }
    if (text == QLatin1String("r")) {
        readAgain();
        return true;
    }
    return false;
}

void SpeakingModel::start() {
    const kqtyping::Seg *seg = current();
    if (!seg)
        return;
    if (!authorized_) {
        // The first press only confirms that recognition can run; the next one records.
        const SpeechReadiness readiness = input_->authorize();
        // When recognition is not ready this stays false, so the next press checks again, for
        // instance after a microphone was plugged in.
        authorized_ = readiness == SpeechReadiness::ready;
        if (!authorized_)
            error_ = notReadyMessage(readiness);
        emit changed();
        return;
    }
    if (const auto speaker = app_->speaker())
        speaker->stopPlayerAndSynth();
    result_.reset();
    // From here on, the answer to an earlier reading no longer matches and is dropped in `grade`.
    ++reading_;
    // If the start fails, `listening_` stays false and releasing Space does nothing.
    if (input_->start(seg->en)) {
        listening_ = true;
        error_.reset();
    } else {
        error_ =
            l10n::tr("Chưa nghe được: máy chưa có bộ nhận giọng tiếng Anh hoặc micro đang bận.");
    }
    emit changed();
}

void SpeakingModel::stop() {
    const kqtyping::Seg *seg = current();
    if (!seg || !listening_)
        return;
    listening_ = false;
    grading_ = true;
    levels_.fill(0);
    // The text and the number are copied because the words may arrive after the model has moved
    // on. The QPointer covers a model that is gone by then.
    const std::string target = seg->en;
    const std::uint64_t reading = reading_;
    emit changed();
    input_->stop([self = QPointer(this), reading, target](HeardWords words) {
        if (self)
            self->grade(reading, target, std::move(words));
    });
}

void SpeakingModel::grade(std::uint64_t reading, const std::string &target, HeardWords words) {
    // Say reading 4 is being graded when `quit` raises the number to 5: the answer still carries 4
    // and is ignored.
    if (reading != reading_ || finished_)
        return;
    std::string heard;
    for (const auto &w : words)
        heard += (heard.empty() ? "" : " ") + w.text;
    heard_ = std::move(heard);
    result_ = kqspeaking::SpeechGrader::grade(target, words);
    grading_ = false;
    // The last segment is graded: a close or quit before Return keeps it with the rest.
    if (isLast())
        publishPending(i_);
    emit changed();
}

void SpeakingModel::listen() {
    const kqtyping::Seg *seg = current();
    const auto speaker = app_->speaker();
    if (!seg || !speaker)
        return;
    const auto &prefs = app_->save().prefs;
    speaker->phrase(seg->ref ? app_->media(*seg->ref) : std::nullopt, seg->en, prefs.voice,
                    prefs.rate);
}

// The score is added only in `next`, so a reading that is repeated first leaves no trace in the
// mean.
void SpeakingModel::readAgain() {
    if (!result_)
        return;
    result_.reset();
    emit changed();
}

void SpeakingModel::next() {
    if (!result_)
        return;
    scores_.push_back(result_->score);
    // Unmeasured speeds are left out: 100, 0 and 120 give a mean of 110, not 73.
    if (result_->wpm > 0)
        wpms_.push_back(result_->wpm);
    result_.reset();
    // After the increment, `i_` equals the number of segments completed, which is the count
    // published as done.
    if (i_ + 1 < segs_.size()) {
        ++i_;
        publishPending(i_);
        emit changed();
        return;
    }
    finish(true);
}

bool SpeakingModel::mustAsk() const {
    // Once the last segment is graded, leaving stores at once.
    return app_->pending().has_value() && !(result_ && isLast());
}

void SpeakingModel::leave() {
    if (mustAsk())
        setAskLeave(true);
    else
        quit();
}

void SpeakingModel::setAskLeave(bool ask) {
    if (askLeave_ == ask)
        return;
    askLeave_ = ask;
    emit changed();
}

void SpeakingModel::quit() {
    askLeave_ = false;
    if (listening_) {
        listening_ = false;
        // The recording still has to be stopped, but its words are not wanted, so the callback is
        // empty.
        input_->stop([](HeardWords) {});
    }
    ++reading_; // a reading still being graded is dropped
    if (!scores_.empty()) {
        finish(false);
        return;
    }
    finished_ = true;
    app_->setPending(std::nullopt);
    app_->setScreen(app::Screen::main());
}

void SpeakingModel::publishPending(std::size_t done) {
    appservices::Pending p;
    p.title = app_->unitTitle(unitID_);
    p.done = static_cast<long long>(done);
    p.total = static_cast<long long>(segs_.size());
    // The app holds this callback, possibly longer than the model lives, hence the QPointer.
    p.save = [self = QPointer(this)] {
        if (!self || self->finished_)
            return;
        // What was earned stays, the graded last segment too.
        if (self->result_ && self->isLast()) {
            // The result is moved into the scores and then cleared, so it cannot be counted twice.
            self->scores_.push_back(self->result_->score);
            if (self->result_->wpm > 0)
                self->wpms_.push_back(self->result_->wpm);
            self->result_.reset();
        }
        if (self->scores_.empty()) {
            self->finished_ = true;
            self->app_->setPending(std::nullopt);
            return;
        }
        // The unit counts as done only with a score for every segment: 5 of 5, but not 3 of 5.
        self->finish(self->scores_.size() == self->segs_.size());
    };
    app_->setPending(std::move(p));
}

void SpeakingModel::finish(bool done) {
    // Set before the app is called, so that a save or a late grade arriving meanwhile returns at
    // once.
    finished_ = true;
    ++reading_;
    // The time runs from `show`, on a clock that changes to the system time do not affect.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - started_)
                             .count();
    app_->finishSpeaking(unitID_, mean(scores_), mean(wpms_), static_cast<int>(seconds), done);
    emit changed();
}

} // namespace speaking
