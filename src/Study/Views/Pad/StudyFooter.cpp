/*
 * Shows one right-aligned hint line for the current step on a translucent fill; the text is worked
 * out again at each phaseChanged, the scaled margins in themeChanged().
 */
#include "Study/Views/Pad/StudyFooter.h"

#include <QHBoxLayout>
#include <QPainter>

#include "Study/Views/Pad/StudyPadModel.h"

namespace studyviews {

StudyFooter::StudyFooter(study::StudyStore *store, QWidget *parent)
    : ThemedWidget(parent), m_store(store),
      m_hint(new TokenLabel(12, QFont::Normal, tokenTextSecondary, this)) {
    auto *row = new QHBoxLayout(this);
    row->addStretch(1);
    row->addWidget(m_hint);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(store, &study::StudyStore::phaseChanged, this, &StudyFooter::sync);
    // Run by hand to set the first margins; it reads layout(), so the row must exist by now.
    themeChanged();
    sync();
}

void StudyFooter::themeChanged() {
    const double k = uiScale();
    layout()->setContentsMargins(qRound(20 * k), qRound(9 * k), qRound(20 * k), qRound(9 * k));
    update();
}

void StudyFooter::sync() {
    m_hint->setText(QString::fromStdString(footerHint(stepKind(m_store->phase()))));
}

void StudyFooter::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QColor fill = theme().color.surfaceColor();
    // Multiplies the token's own alpha: a surface at 0.8 is filled at 0.6.
    fill.setAlphaF(fill.alphaF() * 0.75f);
    p.fillRect(rect(), fill);
}

} // namespace studyviews
