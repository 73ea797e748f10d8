#pragma once
// One memory-group card of the review sheet: its icon, its count and its title in a rounded,
// clickable card, outlined in the accent colour while it is the chosen group.

#include <QAbstractButton>

#include "Features/Study/Sheets/ReviewSheetModel.h"

namespace hqxthemekit {
class ThemeContextTracker;
}

namespace studysheets {

class FocusCardButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit FocusCardButton(QWidget *parent = nullptr);
    void setCard(const FocusCard &card);
    const FocusCard &card() const { return card_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont countFont() const;
    QFont titleFont() const;
    // The interface size.
    double k() const;

    FocusCard card_;
    hqxthemekit::ThemeContextTracker *tracker_;
};

} // namespace studysheets
