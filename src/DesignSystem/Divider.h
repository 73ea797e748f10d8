#pragma once
// A one-point line in the theme's border colour, between the rows of a card or a form.

#include "HQXThemeKit/ThemedSurfaces.h"

namespace designsystem {

class Divider : public hqxthemekit::ThemedWidget {
    Q_OBJECT

public:
    explicit Divider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace designsystem
