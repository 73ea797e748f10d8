#pragma once

#include "HQXThemeKit/ThemeStudioGeometry.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace hqxthemekit {

class StudioText;
class ThemeContext;
class ThemeEngine;
class ThemedBackgroundLayer;
class ThemedBadge;

// The studio's live preview card: the host's sample content drawn in the live theme (the engine's
// theme with the appearance mode and the title-font preset applied), on that theme's background
// with the wallpaper under its veil, its outline, corner decoration and hard shadow. Everything
// inside draws with the live theme through the banner's own theme context.
class LivePreviewBanner : public QWidget {
    Q_OBJECT

public:
    // `sample` is placed under the header row; `scaleSource` gives the UI scale.
    LivePreviewBanner(ThemeEngine &engine, QWidget *sample, QWidget *scaleSource,
                      QWidget *parent = nullptr);

    void setLiveTheme(const AppThemeDefinition &live);
    const AppThemeDefinition &liveTheme() const { return m_live; }
    ThemeContext *liveContext() const { return m_context; }
    ThemedBadge *modeBadge() const { return m_badge; }
    QWidget *sample() const { return m_sample; }
    PreviewBannerGeometry geometryNow() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    AppThemeDefinition m_live;
    ThemeContext *m_context;
    ThemedBackgroundLayer *m_background; // never shown: renders the card's background
    StudioText *m_header;
    ThemedBadge *m_badge;
    QWidget *m_sample;
};

} // namespace hqxthemekit
