#pragma once
// The home page's own pieces: the pair of top cards that stacks when narrow, the card with the
// accent outline of due reviews, a card that acts as a button, and the garden's stage button.

#include <QAbstractButton>
#include <QLayout>
#include <QList>
#include <QMargins>
#include <QString>

#include <optional>
#include <utility>

#include "HQXThemeKit/ThemedSurfaces.h"

namespace home {

// The room a card's widget keeps around its face for the theme's shadow and decorations.
QMargins cardOutsets(const QWidget *context);

// Widgets one after another, placed so that the faces of neighbouring cards stand `gap` apart:
// each item says how far its face lies inside its widget (none for plain text), and that room
// may reach into the gap or past it. Vertical items take the whole width; horizontal items share
// the width, the fixed ones at their width, and are top-aligned at their own heights.
class FaceStack : public QLayout {
public:
    FaceStack(Qt::Orientation orientation, int gap, QWidget *parent = nullptr);
    ~FaceStack() override;

    void addWidget(QWidget *widget, QMargins outsets, int fixedWidth = -1);
    void setOrientation(Qt::Orientation orientation);
    Qt::Orientation orientation() const { return orientation_; }
    void setGap(int gap);
    // A widget's fixed width in a horizontal stack (-1: it shares the width).
    void setFixedWidth(QWidget *widget, int fixedWidth);
    void setOutsets(QWidget *widget, QMargins outsets);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct Entry {
        QLayoutItem *item;
        QMargins outsets;
        int fixedWidth = -1;
    };
    // The items' rects in `rect` (visible items only, in order); returns the height used.
    int arrange(const QRect &rect, bool apply) const;
    static int heightAt(const QLayoutItem *item, int width);

    Qt::Orientation orientation_;
    int gap_;
    QList<Entry> entries_;
};

// Two cards side by side (the first's face at least `firstMin`, the second's `secondWidth` wide,
// `spacing` between the faces, in points) when they fit, else one above the other.
class CardPair : public QWidget {
    Q_OBJECT

public:
    // `outsets`: the cards' room around their faces.
    CardPair(QWidget *first, QWidget *second, double firstMin, double secondWidth, double spacing,
             QMargins outsets, QWidget *parent = nullptr);
    bool isSideBySide() const { return sideBySide_; }
    // The cards' room around their faces changed (with the interface size or the theme).
    void setOutsets(QMargins outsets);
    // Whether the pair goes side by side at a width (pixels) and UI scale.
    static bool fits(double width, double k, double firstMin, double secondWidth, double spacing);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply(int width);

    FaceStack *box_;
    QWidget *second_;
    QMargins outsets_;
    double firstMin_, secondWidth_, spacing_;
    bool sideBySide_ = false;
};

// A card with an optional accent outline (2 px, not scaled) over its whole face.
class OutlinedCard : public hqxthemekit::ThemedCard {
    Q_OBJECT

public:
    explicit OutlinedCard(bool outlined, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool outlined_;
};

// A card that is pressed as a whole.
class PressableCard : public hqxthemekit::ThemedCard {
    Q_OBJECT

public:
    explicit PressableCard(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// A garden stage: its plant, the count and the stage's name, on a soft rounded face.
class GardenStageButton : public QAbstractButton {
    Q_OBJECT

public:
    GardenStageButton(int stage, const QString &count, const QString &caption,
                      QWidget *parent = nullptr);
    int stage() const { return stage_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize measure() const;

    int stage_;
    QString caption_;
    hqxthemekit::ThemeContextTracker *tracker_;
    mutable std::optional<std::pair<QString, QSize>> hint_; // for the text it was measured with
};

} // namespace home
