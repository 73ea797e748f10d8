#pragma once

#include "HQXThemeKit/ThemeStudioGeometry.h"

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
    AppThemeDefinition m_candidate;
    bool m_selected;
    double m_scale;
    // The background pattern, redrawn only when the size or the candidate changes.
    QPixmap m_pattern;
    AppThemeDefinition m_patternTheme;
};

} // namespace hqxthemekit
