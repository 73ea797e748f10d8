#pragma once
// The round's outcome lines under the result cards: items learned, the phrase groups to review
// and typed right (each phrase a chip that speaks itself), the retried line, the baseline speed
// and the next review.

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

#include "Features/Study/Results/ResultViewModel.h"

namespace studyresults {

// A phrase with a speaker icon on the surface colour, outlined in its group's tint.
class PhraseChip : public QAbstractButton {
    Q_OBJECT

public:
    PhraseChip(const QString &phrase, Tone tint, double k, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;

    Tone tint_;
    double k_;
};

// A group's title, its chips in a flow and the "+N" beyond the first twelve, on the tint at 8 %.
class PhraseGroupBox : public QWidget {
    Q_OBJECT

public:
    PhraseGroupBox(const PhraseGroup &group, double k, QWidget *parent = nullptr);

signals:
    void phraseClicked(const QString &phrase);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tone tint_;
    double k_;
};

// The lines in order, each a member of the screen's column; a chip's click calls `speak` with its
// phrase.
std::vector<QWidget *> outcomeLines(const Outcome &outcome, double k,
                                    const std::function<void(const QString &)> &speak);

} // namespace studyresults
