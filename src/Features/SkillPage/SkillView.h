#pragma once
// The page of one skill: shows a SkillViewModel and reports what the learner pressed. The page is
// made of parts (the title row, the step card, the track row, the sample, the review card, the
// difficulty card, the lessons), each rebuilt alone when what it shows changes; a choice (track,
// difficulty) and the figures of rows and lesson headers are updated in place, so the focused
// control keeps the focus and the page its scroll. A new interface size or theme rebuilds
// nothing: every length follows the scale where it is set.

#include <QWidget>

#include <vector>

#include "Features/SkillPage/SkillViewModel.h"

class QComboBox;
class QHBoxLayout;
class QShortcut;
class QVBoxLayout;

namespace hqxthemekit {
class AdaptiveScrollContainer;
class Segmented;
class ThemeEngine;
class ThemedProgressBar;
} // namespace hqxthemekit

namespace designsystem {
class ThemedLabel;
}

namespace skillpage {

class UnitRowWidget;

class SkillView : public QWidget {
    Q_OBJECT

public:
    explicit SkillView(hqxthemekit::ThemeEngine *engine, QWidget *parent = nullptr);

    void setModel(const SkillViewModel &model);
    const SkillViewModel &model() const { return model_; }
    hqxthemekit::AdaptiveScrollContainer *scrollArea() const { return scroll_; }
    // The row widgets in page order (the sample row first when shown).
    const std::vector<UnitRowWidget *> &rowWidgets() const { return rows_; }

signals:
    void rowPressed(const std::string &unitID);
    void dueReviewRequested(int limit);
    void learnNewRequested();
    void continueRequested(const std::string &unitID);
    void flexibleReviewRequested();
    void trackChosen(skillpage::CurriculumTrack track);
    void difficultyChosen(int value);
    void hintLevelsRequested();
    void stepEditorRequested();

private:
    struct BlockHeader {
        designsystem::ThemedLabel *count = nullptr;
        hqxthemekit::ThemedProgressBar *bar = nullptr;
    };
    // A part of the page: a holder in the page's column and the body it shows, which a rebuild
    // replaces whole.
    struct Part {
        QWidget *holder = nullptr;
        QWidget *body = nullptr;
    };

    Part addPart(const char *name);
    // Shows `body` in `part` in place of the one before. The focus inside the body before goes
    // to the control of the same name in the new one, else to the page.
    void replaceBody(Part &part, QWidget *body);
    QWidget *buildHead();
    QWidget *buildSteps();
    QWidget *buildTracks();
    QWidget *buildSample();
    QWidget *buildReview();
    QWidget *buildDifficulty();
    QWidget *buildLessons();
    // The step card's line and editor buttons in a row (the line at most two lines), or with the
    // buttons below the line.
    QWidget *stepsArrangement(bool row);
    QWidget *reviewSummary();
    // The review card's buttons; `leading`: kept to the left of the free width.
    QHBoxLayout *reviewButtons(QWidget *owner, bool leading);
    // The difficulty control: the first of its three arrangements that fits.
    QWidget *difficultyControl();
    void startFromKeyboard();

    SkillViewModel model_;
    bool built_ = false;
    hqxthemekit::AdaptiveScrollContainer *scroll_;
    QWidget *content_;
    Part head_, steps_, tracks_, sample_, review_, difficulty_, lessons_;
    hqxthemekit::Segmented *trackPicker_ = nullptr;
    std::vector<hqxthemekit::Segmented *> hintPickers_;
    QComboBox *hintMenu_ = nullptr;
    designsystem::ThemedLabel *modeLine_ = nullptr;
    UnitRowWidget *sampleRow_ = nullptr;
    std::vector<UnitRowWidget *> lessonRows_;
    std::vector<UnitRowWidget *> rows_;
    std::vector<BlockHeader> headers_;
};

// Whether two models differ only in the figures of rows and lesson headers.
bool sameShape(const SkillViewModel &a, const SkillViewModel &b);

} // namespace skillpage
