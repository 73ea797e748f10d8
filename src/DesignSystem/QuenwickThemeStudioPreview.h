#pragma once
// The application's sample for the theme studio's live preview: a miniature study screen with a
// title, a description, a typing line caught in the middle of a word and a continue button.

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include "HQXThemeKit/ThemeDefinition.h"

namespace hqxthemekit {
class PaintedChip;
class StudioText;
} // namespace hqxthemekit

namespace designsystem {

// "the early bird" part-way typed: "the " right, "ea" right after a fix, a wrong "x", the cursor
// on "r" and the rest untyped, in the colours the study screen gives those states, in the
// theme's monospaced font at 14 × k (never italic, never title-scaled).
struct TypingPreviewLine {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QFont font;
};
TypingPreviewLine typingPreview(const hqxthemekit::AppThemeDefinition &theme, double k);

// The chip around the typing line: radius min(12, radius.chip) × k, outline max(0.8, 0.7 ×
// border.width) (never scaled), padding 12 × k by 8 × k, surface at 0.94.
struct TypingChipStyle {
    double radius = 0;
    double outlineWidth = 0;
    double padH = 0;
    double padV = 0;
    QColor fill;
    QColor outline;
};
TypingChipStyle typingChipStyle(const hqxthemekit::AppThemeDefinition &theme, double k);

// The typing line on its chip, drawn with the theme of its context.
class TypingPreviewChip : public QWidget {
    Q_OBJECT

public:
    explicit TypingPreviewChip(QWidget *parent = nullptr);
    TypingPreviewLine line() const;
    TypingChipStyle chipStyle() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The whole preview card, drawn with the theme of its context (the studio's live theme).
class QuenwickPreviewCard : public QWidget {
    Q_OBJECT

public:
    explicit QuenwickPreviewCard(QWidget *parent = nullptr);
    hqxthemekit::StudioText *title() const { return title_; }
    TypingPreviewChip *typingChip() const { return typing_; }
    hqxthemekit::PaintedChip *continueChip() const { return continue_; }

private:
    hqxthemekit::StudioText *title_;
    TypingPreviewChip *typing_;
    hqxthemekit::PaintedChip *continue_;
};

} // namespace designsystem
