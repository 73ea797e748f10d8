#pragma once
// One level card of the placement screen: the level code above its name in a rounded box, filled
// and outlined in the accent colour when it is the recommended level.

#include <QAbstractButton>

#include "Features/Onboarding/PlacementModel.h"

namespace hqxthemekit {
class ThemeContextTracker;
}

namespace onboarding {

class LevelCardButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit LevelCardButton(LevelCard card, QWidget *parent = nullptr);

    const LevelCard &card() const { return card_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LevelCard card_;
    hqxthemekit::ThemeContextTracker *tracker_;
};

} // namespace onboarding
