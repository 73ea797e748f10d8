/*
 * Covers a widget with a picture of its old look and fades that picture away. ThemeCrossFade grabs
 * the contents when the engine emits lookAboutToChange, so the signal has to come before the
 * change is applied. The overlay then runs its own animation and deletes itself at the end.
 */
#include "HQXThemeKit/ThemeCrossFade.h"

#include "HQXThemeKit/ThemeEngine.h"

#include <QEasingCurve>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace hqxthemekit {

CrossFadeOverlay::CrossFadeOverlay(const QPixmap &oldLook, int fadeMs, QWidget *parent)
    : QWidget(parent), m_oldLook(oldLook) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(parent->rect());
    auto *fade = new QVariantAnimation(this);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(fadeMs);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toDouble();
        update();
    });
    connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
    show();
    raise();
    fade->start();
}

void CrossFadeOverlay::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.setOpacity(m_opacity);
    // The source rectangle counts the pixmap's device pixels: at ratio 2, a 10 × 10 area at (5, 5)
    // reads 20 × 20 pixels at (10, 10).
    p.drawPixmap(event->rect(), m_oldLook,
                 QRectF(QPointF(event->rect().topLeft()) * m_oldLook.devicePixelRatio(),
                        QSizeF(event->rect().size()) * m_oldLook.devicePixelRatio()));
}

ThemeCrossFade::ThemeCrossFade(ThemeEngine &engine, QWidget *contents)
    : QObject(contents), m_contents(contents) {
    connect(&engine, &ThemeEngine::lookAboutToChange, this, &ThemeCrossFade::fadeFromNow);
}

void ThemeCrossFade::fadeFromNow(int fadeMs) {
    if (m_reduceMotion || !m_contents->isVisible() || m_contents->size().isEmpty())
        return;
    // A change during a fade starts from what shows now, the fading picture included.
    const QPixmap oldLook = m_contents->grab();
    // Deleted only after the grab, which needs it on screen; with no fade running the pointer is
    // null and nothing happens.
    delete m_overlay;
    m_overlay = new CrossFadeOverlay(oldLook, fadeMs, m_contents);
}

} // namespace hqxthemekit
