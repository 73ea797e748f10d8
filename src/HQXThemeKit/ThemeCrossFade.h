#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace hqxthemekit {

class ThemeEngine;

// The picture of the old look laid over a widget's contents, fading out ease-in-out, then gone.
// Lets every mouse event through.
class CrossFadeOverlay : public QWidget {
    Q_OBJECT

public:
    CrossFadeOverlay(const QPixmap &oldLook, int fadeMs, QWidget *parent);
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_oldLook;
    double m_opacity = 1;
};

// Cross-fades a window's contents over the engine's changes of look: just before a change the
// contents are grabbed once, and the new look, in force at once underneath, shows through the
// fading picture of the old one. Nothing waits on it. Off while reduce motion is on and while the
// contents are hidden. Owned by the contents.
class ThemeCrossFade : public QObject {
    Q_OBJECT

public:
    ThemeCrossFade(ThemeEngine &engine, QWidget *contents);
    void setReduceMotion(bool on) { m_reduceMotion = on; }
    bool reduceMotion() const { return m_reduceMotion; }
    // The fade in progress, none between fades.
    CrossFadeOverlay *overlay() const { return m_overlay; }

private:
    void fadeFromNow(int fadeMs);

    QWidget *m_contents;
    bool m_reduceMotion = false;
    QPointer<CrossFadeOverlay> m_overlay;
};

} // namespace hqxthemekit
