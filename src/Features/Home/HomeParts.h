#pragma once
// The home page's own pieces: the pair of top cards that stacks when narrow, the card with the
// accent outline of due reviews, a card that acts as a button, and the garden's stage button.

#include <QAbstractButton>
#include <QBoxLayout>
#include <QString>

#include "HQXThemeKit/ThemedSurfaces.h"

namespace home {

// Two widgets side by side (the first at least `firstMin`, the second `secondWidth` wide, in
// points) when they fit, else one above the other.
class CardPair : public QWidget {
    Q_OBJECT

public:
    CardPair(QWidget *first, QWidget *second, double firstMin, double secondWidth, double spacing,
             QWidget *parent = nullptr);
    bool isSideBySide() const { return sideBySide_; }
    // Whether the pair goes side by side at a width (pixels) and UI scale.
    static bool fits(double width, double k, double firstMin, double secondWidth, double spacing);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply(int width);

    QBoxLayout *box_;
    QWidget *second_;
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
    int stage_;
    QString caption_;
    hqxthemekit::ThemeContextTracker *tracker_;
};

} // namespace home
