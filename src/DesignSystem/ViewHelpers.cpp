#include "DesignSystem/ViewHelpers.h"

#include <QLayout>
#include <QWidget>

namespace designsystem {

void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

} // namespace designsystem
