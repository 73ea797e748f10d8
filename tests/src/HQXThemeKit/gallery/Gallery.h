#pragma once

#include "HQXThemeKit/ThemeDefinition.h"

#include <QImage>

namespace hqxthemekit::gallery {

// A page of the kit's surfaces in one theme at one brightness: background with the theme's
// pattern, a header, badges, a segmented control in each tab style, cards in every border and
// shadow style (with progress bars), every corner decoration, a glass card, and a strip of every
// pattern. Needs a QApplication.
struct GalleryPage {
    QImage image;
    QPoint plainCardProbe; // a point inside a plain card's padding: its surface colour
};
GalleryPage renderGallery(const AppThemeDefinition &theme, bool dark, double uiScale = 1.0);

} // namespace hqxthemekit::gallery
