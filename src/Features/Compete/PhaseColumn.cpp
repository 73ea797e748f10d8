#include "Features/Compete/PhaseColumn.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace features::compete {

namespace {

// A scroll area that asks for the whole height of its content at its width and gives way to
// what its column has left; it never takes the keyboard, which belongs to the race.
class FittingScroll : public QScrollArea {
public:
    explicit FittingScroll(QWidget *content) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
        setWidgetResizable(true);
        // The content is as tall as its width asks, never as its narrowest wrapping would.
        content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        setWidget(content);
        viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        content->installEventFilter(this);
    }

    QSize sizeHint() const override {
        const QWidget *content = widget();
        const int w = width() > 0 ? width() : content->sizeHint().width();
        const int h = content->hasHeightForWidth() ? content->heightForWidth(w)
                                                   : content->sizeHint().height();
        return {content->sizeHint().width(), std::max(h, 0)};
    }

    QSize minimumSizeHint() const override { return {widget()->minimumSizeHint().width(), 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        const int before = sizeHint().height();
        QScrollArea::resizeEvent(event);
        // The content's height follows the width: a new width may ask for another height.
        if (sizeHint().height() != before)
            updateGeometry();
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

PhaseColumn::PhaseColumn(double margin, double spacing, Align align, QWidget *parent)
    : ThemedWidget(parent), margin_(margin), spacing_(spacing), outer_(new QVBoxLayout(this)) {
    auto *content = new QWidget;
    middle_ = new QVBoxLayout(content);
    middle_->setContentsMargins(0, 0, 0, 0);
    scroll_ = new FittingScroll(content);
    if (align == Align::centre)
        outer_->addStretch(1);
    outer_->addWidget(scroll_);
    outer_->addStretch(1);
    aboveCount_ = align == Align::centre ? 1 : 0;
    content->installEventFilter(this);
    scroll_->viewport()->installEventFilter(this);
    themeChanged();
}

namespace {

// A part that stays in view keeps its whole height; the middle part gives way instead.
void keepHeight(QWidget *widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Fixed);
    widget->setSizePolicy(policy);
}

} // namespace

void PhaseColumn::addAbove(QWidget *widget, Qt::Alignment alignment) {
    keepHeight(widget);
    outer_->insertWidget(aboveCount_++, widget, 0, alignment);
}

void PhaseColumn::addMiddle(QWidget *widget, Qt::Alignment alignment) {
    middle_->addWidget(widget, 0, alignment);
}

void PhaseColumn::addBelow(QWidget *widget, Qt::Alignment alignment) {
    keepHeight(widget);
    outer_->insertWidget(outer_->count() - 1, widget, 0, alignment);
}

void PhaseColumn::themeChanged() {
    const double k = uiScale();
    const int m = int(std::lround(margin_ * k));
    const int s = int(std::lround(spacing_ * k));
    outer_->setContentsMargins(m, m, m, m);
    outer_->setSpacing(s);
    middle_->setSpacing(s);
}

void PhaseColumn::setKeptInView(std::function<QRect()> rect) {
    kept_ = std::move(rect);
    keepInView();
}

void PhaseColumn::keepInView() {
    if (!kept_)
        return;
    const QRect r = kept_();
    if (r.isValid())
        scroll_->ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2 + 1);
}

void PhaseColumn::scrollToTop() {
    scroll_->verticalScrollBar()->setValue(0);
}

bool PhaseColumn::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize)
        keepInView();
    return ThemedWidget::eventFilter(watched, event);
}

} // namespace features::compete
