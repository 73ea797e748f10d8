/*
 * Shows a fixed table of keyboard shortcuts as a window-modal dialog, with one card per group and
 * one row per shortcut. The constructor lays the cards in two columns inside a scroll area, then
 * measures them at their final width and fixes the size of the scroll area from that, so the
 * layout can size the dialog around it. Spacings use the interface size read at construction,
 * while the title's font is set through a theme context tracker. Plate paints both the cards and
 * the key caps.
 */
#include "Features/Study/ShortcutsSheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "DesignSystem/Divider.h"
#include "DesignSystem/ViewHelpers.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/Localization.h"
#include "Study/Views/Pad/StudyLabels.h"

namespace studyscreen {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeContextTracker;
using hqxthemekit::ThemeFontDesign;
using hqxthemekit::ThemeFontRole;
using studyviews::TokenLabel;

namespace {

using designsystem::qs;

// A rounded surface in one of the theme's colours, with an optional outline.
class Plate : public hqxthemekit::ThemedWidget {
public:
    Plate(bool keyCap, QWidget *parent) : ThemedWidget(parent), m_keyCap(keyCap) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto &c = theme().color;
        QPainterPath path;
        const double radius = (m_keyCap ? 5 : 10) * uiScale();
        // Pulled in by half a pixel so that the 1 pixel outline, centred on the path, stays inside
        // the widget: one 40 wide is drawn from 0.5 to 39.5.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        p.fillPath(path, m_keyCap ? c.surfaceAltColor() : c.surfaceColor());
        if (m_keyCap)
            p.strokePath(path, QPen(c.borderColor(), 1));
    }

private:
    bool m_keyCap;
};

} // namespace

namespace Shortcuts {

std::vector<ShortcutGroup> makeGroups() {
    using l10n::tr;
    return {
        {tr("Màn gõ"),
         {{tr("Tab hoặc Enter Enter"), tr("Nghe lại")},
          {"Shift+Enter", tr("Bỏ qua cụm")},
          {"Esc", tr("Thoát bài")},
          {"F6", tr("Tới các nút của màn, rồi về ô gõ")},
          {"Ctrl+0 \u2013 Ctrl+3", tr("Đổi mức gợi ý")},
          {"Alt+1 \u2013 Alt+5", tr("Sửa mức thuộc")},
          {"Ctrl+L", tr("Đổi nhìn rồi gõ / nghe rồi gõ")},
          {"Ctrl+K", tr("Hiện, ẩn bàn phím ảo")},
          {"Ctrl+Alt+F", tr("Toàn màn hình")}}},
        {"Speaking",
         {{tr("Giữ Space"), tr("Nói")},
          {"N", tr("Nghe mẫu")},
          {"R", tr("Đọc lại")},
          {"Enter", tr("Cụm tiếp")}}},
        {tr("Chung"),
         {{"Ctrl+Enter", tr("Học tiếp")},
          {"Ctrl+Shift+R", tr("Ôn tập")},
          {"Ctrl+,", tr("Cài đặt")},
          {"Ctrl+/", tr("Bảng phím tắt này")}}},
    };
}

// Built and translated on the first call, then shared; the reference stays valid for the rest of
// the program.
const std::vector<ShortcutGroup> &groups() {
    static const std::vector<ShortcutGroup> table = makeGroups();
    return table;
}

} // namespace Shortcuts

ShortcutsSheet::ShortcutsSheet(QWidget *parent) : QDialog(parent) {
    setWindowTitle(qs(l10n::tr("Phím tắt")));
    setWindowModality(Qt::WindowModal);
    // Points times the interface size of the window below, but for the frame: its width and
    // padding are fixed points.
    const double k = ThemeContext::of(this)->uiScale();
    const auto pt = [k](double points) { return qRound(points * k); };
    const QWidget *below = parent ? parent->window() : nullptr;
    constexpr int kWidth = 760, kPadding = 24;
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    stack->setSpacing(pt(14));
    // Ties the dialog to the layout's size hint, so the user can't resize it and the fixed sizes
    // set further down determine how large it is.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    auto *title = new QLabel(qs(l10n::tr("Phím tắt")), this);
    new ThemeContextTracker(title, [title](ThemeContext *c) {
        title->setFont(c->sz(22, QFont::Bold, std::nullopt, ThemeFontRole::title));
    });
    stack->addWidget(title);

    // 760 wide with the padding, within the window below. The layout sizes the sheet to its
    // content, so the content holds the width; the height is the content's own.
    auto *body = new QWidget(this);
    // Over a window 600 wide the sheet is 600 and its body 552; from 760 up the body is 712.
    const int width = below ? std::min(kWidth, below->width()) : kWidth;
    body->setFixedWidth(width - 2 * kPadding);
    auto *columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(pt(14));
    const auto &table = Shortcuts::groups();
    m_columns.resize(2);
    for (int c = 0; c < 2; ++c) {
        auto *column = new QVBoxLayout;
        column->setSpacing(pt(14));
        for (size_t g = 0; g < table.size(); ++g) {
            // Puts the first group in the left column and the rest in the right one: for g = 1 the
            // test skips c = 0 and lets c = 1 through.
            if ((g == 0) != (c == 0))
                continue;
            column->addWidget(group(table[g], k));
            m_columns[size_t(c)].push_back(qs(table[g].title));
        }
        column->addStretch(1);
        columns->addLayout(column, 1);
    }
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget() turns this fill on, so switching it off has to come after it; else the plain
    // palette colour would cover the dialog's background.
    body->setAutoFillBackground(false);
    stack->addWidget(scroll);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton(qs(l10n::tr("Đóng")), this);
    hqxthemekit::sz(m_close, 13, QFont::Normal); // grows with the interface size
    m_close->setDefault(true);
    m_close->setAutoDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_close);
    stack->addLayout(buttons);

    // Taller than the window below, the groups scroll between the title and the button, which
    // stays in view; the scroll bar takes its room from the groups' width.
    const int chrome =
        title->sizeHint().height() + m_close->sizeHint().height() + 2 * kPadding + 2 * pt(14);
    // At scale 1 the padding and the two gaps take 48 + 28 = 76, so a window 600 high leaves 524
    // less the title and the button. Without a window below, the bound is Qt's largest widget size
    // and nothing scrolls in practice.
    const int room = below ? below->height() - chrome : QWIDGETSIZE_MAX;
    // The actions wrap in the columns' width, which is fixed while the texts grow.
    const auto heightAt = [body](int w) {
        // heightForWidth() gives -1 when the layout has no height that depends on the width; the
        // size hint serves then.
        const int h = body->heightForWidth(w);
        return h > 0 ? h : body->sizeHint().height();
    };
    const int inner = width - 2 * kPadding;
    const int natural = heightAt(inner);
    // Making room for the bar narrows the body, which can wrap more text, so the height is
    // measured again: with 712 inside and a bar of 16, it is taken at 696. The scroll area itself
    // keeps the full 712.
    if (natural > room) {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
        body->setFixedWidth(inner - bar);
        body->setFixedHeight(heightAt(inner - bar));
        scroll->setFixedSize(inner, room);
    } else {
        body->setFixedHeight(natural);
        scroll->setFixedSize(inner, natural);
    }
}

// Builds one card: the title in capitals, then the rows. k is the interface size the constructor
// read, so the card's spacings match the sheet's.
QWidget *ShortcutsSheet::group(const ShortcutGroup &g, double k) {
    const auto pt = [k](double points) { return qRound(points * k); };
    auto *card = new Plate(false, this);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(pt(12), pt(12), pt(12), pt(12));
    column->setSpacing(0);
    auto *title = new TokenLabel(11, QFont::DemiBold, studyviews::tokenTextSecondary, card);
    title->setText(qs(g.title).toUpper());
    title->setContentsMargins(0, 0, 0, pt(6));
    column->addWidget(title);
    for (size_t i = 0; i < g.rows.size(); ++i) {
        if (i > 0)
            column->addWidget(new designsystem::Divider(card));
        auto *line = new QWidget(card);
        line->setObjectName(QStringLiteral("row-%1").arg(i));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, pt(6), 0, pt(6));
        row->setSpacing(pt(12));
        auto *action = new TokenLabel(13, QFont::Normal, studyviews::tokenText, line);
        action->setText(qs(g.rows[i].action));
        action->setWordWrap(true);
        // The stretch gives the action the width the key cap leaves, and the action wraps in it.
        row->addWidget(action, 1);
        auto *cap = new Plate(true, line);
        auto *capRow = new QHBoxLayout(cap);
        capRow->setContentsMargins(pt(7), pt(2), pt(7), pt(2));
        auto *keys = new TokenLabel(12, QFont::Medium, studyviews::tokenText, cap,
                                    ThemeFontDesign::monospaced);
        keys->setText(qs(g.rows[i].keys));
        capRow->addWidget(keys);
        row->addWidget(cap, 0, Qt::AlignVCenter);
        // Joins action and keys into one name, so the row can be read out as a whole.
        line->setAccessibleName(qs(g.rows[i].action + " " + g.rows[i].keys));
        column->addWidget(line);
    }
    return card;
}

} // namespace studyscreen
