/*
 * Builds a test page with a card for each theme form and, inside a card, a pill for each contrast
 * pair. StressTestMatrix compares the engine's theme list with the one it last built from and
 * makes new WcagCards only when they differ. Sizes and fonts come from the nearest ThemeContext up
 * the parent chain, and trackers measure again when that context changes. Nothing here listens to
 * the engine, so a card's button text changes only when refresh() is called, on the card or
 * through the matrix.
 */
#include "HQXThemeKit/StressTestMatrix.h"

#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeContrastChecker.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemePainting.h"
#include "HQXThemeKit/ThemeStudioParts.h"
#include "HQXThemeKit/ThemeStudioView.h"
#include "HQXThemeKit/ThemedSurfaces.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace hqxthemekit {

// ---- Pill ----

ContrastPill::ContrastPill(const QString &label, double ratio, QWidget *parent)
    : QWidget(parent), m_label(label), m_ratio(ratio) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The tracker runs this callback from its own constructor, so the pill has a size at once. It
    // runs again when the pill lands under a parent with another context, or when that context
    // changes theme or scale. The widget owns the tracker.
    new ThemeContextTracker(this, [this](ThemeContext *) {
        setFixedSize(sizeHint());
        update();
    });
}

// Worked out anew on each call, so sizeHint() and paintEvent() use the same text, font and padding
// and the text fits the box measured for it.
ContrastPillStyle ContrastPill::pillStyle() const {
    const ThemeContext *c = ThemeContext::of(this);
    return contrastPillStyle(m_label, m_ratio, c->theme(), c->uiScale());
}

QSize ContrastPill::sizeHint() const {
    const ContrastPillStyle st = pillStyle();
    const QFontMetricsF fm(makeThemeFont(st.font));
    // Rounded up because a whole-pixel size below the text's width would clip it: an advance of
    // 61.2 with padH 8 gives 77.2, so 78 pixels.
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(st.text) + 2 * st.padH)),
                 static_cast<int>(std::ceil(fm.height() + 2 * st.padV)));
}

void ContrastPill::paintEvent(QPaintEvent *) {
    const ContrastPillStyle st = pillStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), st.radius, st.radius);
    p.fillPath(shape, st.fill);
    p.setFont(makeThemeFont(st.font));
    p.setPen(st.textColor);
    p.drawText(QRectF(rect()), Qt::AlignCenter, st.text);
}

// ---- Card ----

WcagCard::WcagCard(ThemeStudioView &studio, const AppThemeDefinition &candidate,
                   const QString &modeTag, QWidget *parent)
    : QWidget(parent), m_studio(studio), m_candidate(candidate), m_modeTag(modeTag) {
    // Comes before any child exists, so that widgets placed in the card find the candidate's
    // context as they walk up their parents, not the context of the page around it.
    overrideContext(this, &studio, candidate);
    auto *column = new QVBoxLayout(this);
    scaleLayout(this, column, 10, QMarginsF(16, 16, 16, 16));

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    StudioText::Style name{13, QFont::Bold, ThemeFontRole::body, &ThemeColorTokens::accent};
    name.maxLines = 1;
    header->addWidget(new StudioText(candidate.localizedName(), name), 0, Qt::AlignVCenter);
    header->addWidget(new ThemedBadge(modeTag, colorFromHex(candidate.color.secondaryAccent)), 0,
                      Qt::AlignVCenter);
    header->addWidget(
        new ThemedBadge(candidate.shape.cardVariant, colorFromHex(candidate.color.accent)), 0,
        Qt::AlignVCenter);
    header->addStretch(1);
    // Starts without text; the refresh() at the end of the constructor fills it in, so that call
    // has to stay after this line.
    m_apply = new PaintedChip(QString(),
                              accentChipLook(12, 10, 5, [](const AppThemeDefinition &t, double k) {
                                  return t.radius.button * k;
                              }));
    // Applying takes both calls: the id picks the theme, and the mode picks its light or dark
    // form. A card with isDark set therefore switches the appearance to dark even if it followed
    // something else before.
    connect(m_apply, &QAbstractButton::clicked, this, [this] {
        ThemeEngine &engine = m_studio.themeEngine();
        engine.selectTheme(m_candidate.id);
        engine.setAppearanceMode(m_candidate.isDark ? ThemeAppearanceMode::dark
                                                    : ThemeAppearanceMode::light);
    });
    header->addWidget(m_apply, 0, Qt::AlignVCenter);
    // Until now the header's widgets had no parent. Adding the layout moves them into the card,
    // and that parent change makes their trackers look up the context again.
    column->addLayout(header);

    m_longTitle =
        new StudioText(kitText("Mẫu kiểm tra xuống dòng tiêu đề dài tiếng Việt khi đổi "
                               "cỡ chữ và họ phông mà không bị cắt ngang giữa câu"),
                       {17, QFont::DemiBold, ThemeFontRole::title, &ThemeColorTokens::text});
    column->addWidget(m_longTitle);
    m_diacritics =
        new StudioText(kitText("Tiếng Việt đủ dấu nặng, ngã, hỏi: ộ ậ ữ ớ ỷ ệ · Độ rộng viền") +
                           QStringLiteral(" ") + QString::asprintf("%.1f", candidate.border.width) +
                           QStringLiteral("pt"),
                       {12, QFont::Normal, ThemeFontRole::body, &ThemeColorTokens::textSecondary});
    column->addWidget(m_diacritics);

    // The pills scroll sideways, without indicators, when the card is narrower than the row.
    auto *strip = new QWidget;
    // The strip, the viewport and the scroll area are all kept from filling their background, so
    // the face drawn in paintEvent() shows behind the pills.
    strip->setAttribute(Qt::WA_TranslucentBackground);
    auto *pills = new QHBoxLayout(strip);
    pills->setContentsMargins(0, 0, 0, 0);
    scaleLayout(this, pills, 8);
    for (const ContrastPair &pair : contrastPairs(candidate)) {
        // kitText takes a C string; the temporary from toUtf8() lives until the end of this
        // statement, long enough for the call.
        auto *pill = new ContrastPill(kitText(pair.label.toUtf8().constData()), pair.ratio);
        pills->addWidget(pill, 0, Qt::AlignVCenter);
        m_pills << pill;
    }
    pills->addStretch(1);
    auto *scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the strip widen to the viewport, where the trailing stretch takes the spare room. A
    // strip whose minimum is wider than the viewport keeps that width and scrolls.
    scroller->setWidgetResizable(true);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setStyleSheet(QStringLiteral("background: transparent"));
    scroller->setWidget(strip);
    scroller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With the vertical bar off, a scroller lower than the strip would cut the pills, so its
    // height is taken from the strip again on each context change.
    new ThemeContextTracker(this, [scroller, strip](ThemeContext *) {
        scroller->setFixedHeight(strip->sizeHint().height());
    });
    column->addWidget(scroller);
    refresh();
}

void WcagCard::refresh() {
    // Only ids are compared, so cards whose candidates share an id change their text together,
    // whichever form is showing.
    m_apply->setText(m_candidate.id == m_studio.themeEngine().current().id ? kitText("Đang dùng")
                                                                           : kitText("Áp dụng"));
    m_apply->updateGeometry();
}

void WcagCard::paintEvent(QPaintEvent *) {
    const double k = ThemeContext::of(this)->uiScale();
    // Colours, radius and border come from the stored candidate; the context supplies only the
    // scale. A card radius of 20 at scale 1.5 is drawn as 30.
    const ThemeColorTokens &c = m_candidate.color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect());
    const double radius = m_candidate.radius.card * k;
    QPainterPath shape;
    shape.addRoundedRect(face, radius, radius);
    p.fillPath(shape, colorFromHex(c.bg));
    // The test is needed because Qt draws a pen of width 0 as a one-pixel line, so a theme without
    // a border would still get one.
    if (m_candidate.border.width > 0)
        p.strokePath(shape, QPen(colorFromHex(c.border), m_candidate.border.width));
    paintDecoration(p, cornerDecoration(m_candidate, face.size(), k));
}

// ---- Matrix ----

StressTestMatrix::StressTestMatrix(ThemeStudioView &studio, QWidget *parent)
    : QWidget(parent), m_studio(studio) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaleLayout(this, column, 14);
    auto *header = new ThemedCard;
    auto *texts = new QVBoxLayout(header);
    scaleLayout(this, texts, 6);
    texts->addWidget(
        new StudioText(kitText("MÀN HÌNH KIỂM THỬ 3 BẪY GIAO DIỆN"),
                       {12, QFont::Bold, ThemeFontRole::body, &ThemeColorTokens::accent}));
    texts->addWidget(new StudioText(
        kitText("Kiểm tra chữ tiếng Việt dài không bị cắt (titleScale + line wrapping), chữ nhỏ "
                "đủ dấu dễ đọc và độ tương phản WCAG (>= 4,5:1) trên toàn bộ chủ đề ở cả bản "
                "Sáng và bản Tối."),
        {14, QFont::Normal, ThemeFontRole::body, &ThemeColorTokens::textSecondary}));
    column->addWidget(header);
    refresh();
}

void StressTestMatrix::refresh() {
    const QList<AppThemeDefinition> &themes = m_studio.themeEngine().themes();
    // The lists are compared by value, so an edited theme triggers a rebuild just as an added or
    // removed one does.
    if (themes != m_built) {
        // The cards are destroyed at once and leave the layout as they go, so the header stays
        // first and new cards follow it. Pointers taken earlier from cards() or from a card's
        // accessors are dead after this.
        qDeleteAll(m_cards);
        m_cards.clear();
        // The cast relies on the constructor having installed a QVBoxLayout on this widget.
        auto *column = static_cast<QVBoxLayout *>(layout());
        for (const AppThemeDefinition &theme : themes)
            for (const ThemeForm &form : stressTestForms(theme)) {
                auto *card = new WcagCard(m_studio, form.def,
                                          kitText(form.label.toUtf8().constData()), this);
                column->addWidget(card);
                m_cards << card;
            }
        m_built = themes;
    }
    // Needed when the catalog is unchanged too, since the engine's current theme may have moved to
    // another card.
    for (WcagCard *card : m_cards)
        card->refresh();
}

} // namespace hqxthemekit
