#pragma once

#include "HQXThemeKit/ThemeDefinition.h"

#include <QWidget>

namespace hqxthemekit {

class PaintedChip;
class StudioText;
class ThemedBadge;

// The kit's sample content for the studio's live preview, for hosts that bring none: a title, a
// description, the theme's name as a badge and the picture of a primary button. Draws with the
// theme of its context (the live preview banner gives it the live theme).
class DefaultThemePreview : public QWidget {
    Q_OBJECT

public:
    explicit DefaultThemePreview(QWidget *parent = nullptr);

    StudioText *title() const { return m_title; }
    StudioText *description() const { return m_description; }
    ThemedBadge *nameBadge() const { return m_badge; }
    PaintedChip *actionChip() const { return m_chip; }

private:
    StudioText *m_title;
    StudioText *m_description;
    ThemedBadge *m_badge;
    PaintedChip *m_chip;
};

} // namespace hqxthemekit
