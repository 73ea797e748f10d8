#pragma once

#include "HQXThemeKit/ThemeGeometry.h"
#include "HQXThemeKit/ThemedSurfaces.h"

#include <QList>
#include <QPair>
#include <QVariant>

namespace hqxthemekit {

// The themed segmented picker: a row of text segments in the theme's tab style. The caller owns
// the value: clicking a segment emits activated(value) and shows it selected; setSelection shows
// a value chosen elsewhere (a value matching no option leaves every segment unselected). The
// row scrolls sideways with the wheel when it is wider than the control.
class Segmented : public ThemedWidget {
    Q_OBJECT

public:
    using Option = QPair<QVariant, QString>; // value, label shown verbatim
    explicit Segmented(const QList<Option> &options = {}, const QVariant &selection = {},
                       QWidget *parent = nullptr);

    void setOptions(const QList<Option> &options);
    const QList<Option> &options() const { return m_options; }
    void setSelection(const QVariant &value);
    QVariant selection() const { return m_selection; }

    SegmentedMetrics metrics() const { return segmentedMetrics(theme(), uiScale()); }
    // Segment rectangles in widget coordinates (scroll offset applied).
    QList<QRectF> segmentRectsNow() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Selects option `index` as a click on it does.
    void activate(qsizetype index);

signals:
    void activated(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Left and Right choose the neighbouring option, as a click on it does.
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void themeChanged() override;

private:
    QList<QSizeF> labelSizes() const;
    QFont labelFont(bool selected) const;
    void clampScroll();

    QList<Option> m_options;
    QVariant m_selection;
    double m_scroll = 0;
};

} // namespace hqxthemekit
