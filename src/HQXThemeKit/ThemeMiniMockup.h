#pragma once

#include "HQXThemeKit/ThemeStudioGeometry.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

namespace hqxthemekit {

// A wordless miniature of an application window in a candidate theme (already resolved for the
// appearance mode and the title-font preset): sidebar, title bar, content card and a bottom row,
// over the theme's background and pattern, with its outline, corner decoration and hard shadow.
class ThemeMiniMockupView : public QWidget {
    Q_OBJECT

public:
    ThemeMiniMockupView(const AppThemeDefinition &candidate, bool isSelected, double scale,
                        QWidget *parent = nullptr);
    void setCandidate(const AppThemeDefinition &candidate, bool isSelected, double scale);
    const AppThemeDefinition &candidate() const { return m_candidate; }
    bool isSelected() const { return m_selected; }
    MiniMockupGeometry geometryNow() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintMiniature(QPainter &p) const;

    AppThemeDefinition m_candidate;
    bool m_selected;
    double m_scale;
    // The last few pictures drawn, so that a change of selection or of light and dark back to a
    // look already shown is one copy.
    struct Picture {
        AppThemeDefinition candidate;
        bool selected;
        double scale;
        double dpr;
        QPixmap pixmap;
    };
    QList<Picture> m_pictures; // most recent first
};

} // namespace hqxthemekit
