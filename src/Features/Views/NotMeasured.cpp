/*
 * Gives a label an accessible name or clears it with a null QString; `label` must not be null.
 */
#include "Features/Views/NotMeasured.h"

#include <QWidget>

#include "Localization/QtText.h"

namespace appviews {

void readNotMeasured(QWidget *label, bool notMeasured) {
    label->setAccessibleName(notMeasured ? l10n::qtr("Chưa đo được") : QString());
}

} // namespace appviews
