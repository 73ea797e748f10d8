#include "DesignSystem/FittedScale.h"

#include <QLayout>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DesignSystem/ControlSize.h"
#include "HQXThemeKit/ThemeContext.h"

namespace designsystem {

using hqxthemekit::ThemeContext;

FittedScale::FittedScale(QWidget *host, QWidget *root)
    : QObject(root), m_root(root), m_context(new ThemeContext(this)) {
    m_window = new hqxthemekit::ThemeContextTracker(host, [this](ThemeContext *window) {
        disconnect(m_motion);
        m_motion = connect(window, &ThemeContext::reduceMotionChanged, this,
                           [this, window] { m_context->setReduceMotion(window->reduceMotion()); });
        m_context->setTheme(window->theme());
        m_context->setReduceMotion(window->reduceMotion());
        emit windowChanged();
    });
    m_context->setUiScale(windowScale());
    m_context->attach(root);
}

FittedScale::~FittedScale() {
    delete m_window.data();
}

double FittedScale::windowScale() const {
    return m_window->context()->uiScale();
}

double FittedScale::scale() const {
    return m_context->uiScale();
}

void FittedScale::setScale(double scale) {
    if (scale == m_context->uiScale())
        return;
    const bool controls = controlSizeFor(scale) != controlSizeFor(m_context->uiScale());
    m_context->setUiScale(scale);
    if (!m_root)
        return;
    if (controls)
        ControlSizeStyle::refresh(m_root);
    invalidateLayouts(m_root);
}

double FittedScale::fit(double most, const std::function<bool()> &fits) {
    // The candidates: `most`, then the steps from 1 below it.
    const double least = std::min(1.0, most);
    std::vector<double> below;
    for (int i = 0; least + i * kStep < most - 1e-9; ++i)
        below.push_back(least + i * kStep);
    setScale(most);
    if (below.empty() || fits())
        return most;
    // The largest candidate that fits, by halving: fitting is taken to hold at every smaller one.
    std::size_t lo = 0, hi = below.size(); // below[lo - 1] fits, below[hi] does not
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        setScale(below[mid]);
        if (fits())
            lo = mid + 1;
        else
            hi = mid;
    }
    const double chosen = below[lo == 0 ? 0 : lo - 1];
    setScale(chosen);
    return chosen;
}

void FittedScale::invalidateLayouts(QWidget *root) {
    // A layout keeps the size hints of the widgets in it until they say theirs changed, and
    // a widget with a layout says so only once that layout has run.
    for (QWidget *widget : root->findChildren<QWidget *>())
        widget->updateGeometry();
    if (QLayout *layout = root->layout())
        layout->invalidate();
    for (QLayout *layout : root->findChildren<QLayout *>())
        layout->invalidate();
}

} // namespace designsystem
