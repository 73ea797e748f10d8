#pragma once
// The line the learner types, painted cell by cell in a monospaced font; it shakes on a wrong
// key and pops when a unit of typing completes.

#include <optional>
#include <vector>

#include <QPointer>
#include <QVariantAnimation>

#include "HQXThemeKit/ThemedSurfaces.h"
#include "Study/StudyStore.h"
#include "Study/Views/Pad/CellStyle.h"

namespace studyviews {

// Paints a list of cells, wrapped to its width. A change of cells repaints only the cells that
// changed when the text itself stayed the same.
class CellLineView : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    explicit CellLineView(double fontSize, QWidget *parent = nullptr);
    void setCells(std::vector<qwcore::CharCell> cells);
    const std::vector<qwcore::CharCell> &cells() const { return m_cells; }
    // The cells' characters joined, also the accessible name.
    QString text() const;
    QFont cellFont() const;
    // Where a cell is drawn, in widget coordinates (before shake and pop).
    QRectF cellRect(std::size_t index) const;
    CellLook cellLook(std::size_t index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void themeChanged() override;
    // Shake offset and pop scale of the painted cells.
    void setMotion(double offsetX, double scale);
    // Room left and right of the text for the shake.
    double sideRoom() const;

private:
    void relayout();
    CellLayout layoutFor(double width) const;

    double m_fontSize;
    std::vector<qwcore::CharCell> m_cells;
    std::optional<CellStyle> m_style;
    QFont m_font;
    CellLayout m_layout;
    double m_offsetX = 0;
    double m_scale = 1;
};

// The pop's scale `ms` into its run: up to `peak` in 0.1 s, then a spring without bounce back to 1
// by 0.4 s.
double popScaleAt(double ms, double peak);

class TypedLine : public CellLineView {
    Q_OBJECT
public:
    // No shake and no pop while the context reduces motion.
    TypedLine(study::StudyStore *store, double fontSize, QWidget *parent = nullptr);
    bool shaking() const;
    bool popping() const;
    double popScale() const { return m_popScale; }
    int popElapsedMs() const { return m_pop.currentTime(); }
    double shakeOffset() const { return m_shakeOffset; }

private:
    void onFeedback();
    void applyMotion();

    QPointer<study::StudyStore> m_store;
    study::StudyFeedback m_feedback;
    QVariantAnimation m_shake;
    QVariantAnimation m_pop;
    double m_shakeOffset = 0;
    double m_popScale = 1;
};

} // namespace studyviews
