#pragma once
// An on-screen keyboard that lights up the key to press next. It takes no input.

#include <optional>
#include <string>
#include <vector>

#include <QPixmap>
#include <QRectF>
#include <QString>

#include "HQXThemeKit/ThemedSurfaces.h"

namespace studyviews {

// A view that shows the next expected key; the pad hands it the key to highlight.
class NextKeyView : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    using ThemedWidget::ThemedWidget;
    virtual void setNextKey(const std::optional<std::string> &key) = 0;
    // The height the pad can give the keyboard; a view may draw smaller to stay whole in it.
    virtual void setRoom(int height) { Q_UNUSED(height); }
    // The size the view would take in a room `height` high (0: no limit), without taking it.
    virtual QSize sizeHintInRoom(int height) const {
        Q_UNUSED(height);
        return sizeHint();
    }
};

struct KeyCap {
    std::string ch; // compared with the normalised next key
    QString label;
    QRectF rect;
    bool wide = false;
};

// The caps of the letter rows and the space bar, centred in a keyboard `width` wide.
std::vector<KeyCap> keyboardCaps(const std::vector<std::string> &rows, double uiScale,
                                 double width);

class KeyboardView : public NextKeyView {
    Q_OBJECT
public:
    static std::vector<std::string> letterRows();

    explicit KeyboardView(std::vector<std::string> rows = letterRows(), QWidget *parent = nullptr);
    // Lights up the cap of the first character of `key`.
    void setNextKey(const std::optional<std::string> &key) override;
    const std::optional<std::string> &next() const { return m_next; }
    // Index of the highlighted cap, if any.
    std::optional<std::size_t> highlighted() const;
    const std::vector<KeyCap> &caps() const { return m_caps; }
    // Keys at the UI scale while the room holds them; else as large as the room allows, but
    // never smaller than at 100 %.
    void setRoom(int height) override;
    // The scale the keys are drawn at.
    double keyScale() const;
    QSize sizeHint() const override;
    QSize sizeHintInRoom(int height) const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void themeChanged() override;

private:
    double keyScaleIn(int room) const;
    void relayout();
    // The caps with none lit, drawn once per size, pixel ratio and theme.
    const QPixmap &plainKeyboard(double dpr);
    void paintCap(QPainter &p, const KeyCap &cap, bool lit) const;

    std::vector<std::string> m_rows;
    int m_room = 0; // 0: no limit
    std::optional<std::string> m_next;
    std::vector<KeyCap> m_caps;
    QPixmap m_plain; // null until drawn, and after a change of size or theme
};

} // namespace studyviews
