/*
 * Paints the translucent bands of the study screen and the small text widgets that sit on them.
 * Both bars work the same way: a store signal says only that something changed, and a sync method
 * then reads the store's state afresh and pushes texts, values and visibility into the child
 * widgets. The constructors run those sync methods once themselves, since signals report later
 * changes only. Lengths are multiplied by the theme's UI scale and set again from theme callbacks.
 * The store is held through a QPointer, so a bar that outlives it stops updating.
 */
#include "Features/Study/StudyBars.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "App/Coordinator/AppCoordinator.h"
#include "App/StudyHost/StudyHost.h"
#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Study/StudyScreenModel.h"
#include "Localization/Localization.h"
#include "Study/Views/Pad/StudyPadModel.h"

namespace studyscreen {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeContextTracker;
using hqxthemekit::ThemeFontDesign;
using studyviews::TokenLabel;

namespace {

using designsystem::qs;

// Looks the label up once, at creation, so a button keeps its language until the bar is built
// again.
QPushButton *barButton(const std::string &key, QWidget *parent) {
    auto *button = new QPushButton(qs(l10n::tr(key)), parent);
    hqxthemekit::sz(button, 12, QFont::Normal);
    // Minimum lets the button grow but not shrink below its label; in a narrow bar the title
    // yields instead.
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    button->setFocusPolicy(Qt::NoFocus); // the pad keeps the keys
    return button;
}

} // namespace

Band::Band(double opacity, QWidget *parent) : ThemedWidget(parent), m_opacity(opacity) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Band::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QColor fill = theme().color.surfaceColor();
    // Multiplies the theme's own alpha instead of replacing it: a surface at 0.8 in a band of 0.75
    // is painted at 0.6.
    fill.setAlphaF(float(fill.alphaF() * m_opacity));
    p.fillRect(rect(), fill);
}

// ---- HintCapsule

HintCapsule::HintCapsule(QWidget *parent) : ThemedWidget(parent) {
    // With a fixed policy the capsule is exactly as large as sizeHint(), so each change of text or
    // font has to call updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Read as the text it shows.
    designsystem::setAccessibleRole(this, QAccessible::StaticText);
    // Called by hand because a virtual call from the base constructor cannot reach this override;
    // without it m_font would stay the default font until the theme next changes.
    themeChanged();
}

void HintCapsule::setText(const QString &text) {
    // syncBadge() passes the text again on every phase or display change; an equal text costs no
    // layout or repaint.
    if (text == m_text)
        return;
    m_text = text;
    // The text is painted, not held by a label, so assistive tools learn it only through this
    // name.
    setAccessibleName(text);
    updateGeometry();
    update();
}

void HintCapsule::themeChanged() {
    m_font = context()->sz(12, QFont::Medium, std::nullopt, hqxthemekit::ThemeFontRole::body);
    updateGeometry();
    update();
}

QSize HintCapsule::sizeHint() const {
    const QFontMetricsF m(m_font);
    const double k = uiScale();
    // Leaves 12 points at each end and 4 above and below, rounded up so that no fraction of a
    // glyph is cut. At scale 1.25 an advance of 50.3 gives 50.3 + 30 = 80.3, hence 81.
    return QSizeF(std::ceil(m.horizontalAdvance(m_text) + 24 * k), std::ceil(m.height() + 8 * k))
        .toSize();
}

void HintCapsule::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset is half the pen's width of 1.2, which keeps the whole stroke inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
    p.setPen(QPen(theme().color.borderColor(), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(m_font);
    p.setPen(theme().color.textColor());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

// ---- SteadyText

SteadyText::SteadyText(double size, QString widest, QWidget *parent)
    : ThemedWidget(parent), m_size(size), m_widest(std::move(widest)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    themeChanged();
}

void SteadyText::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    // Asks for a new layout only when the text outgrows the present width. A shorter text leaves
    // the width alone, so the line does not jitter.
    if (QFontMetrics(m_font).horizontalAdvance(m_text) > width())
        updateGeometry();
    update();
}

void SteadyText::themeChanged() {
    m_font = context()->sz(m_size, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body);
    updateGeometry();
    update();
}

QSize SteadyText::sizeHint() const {
    const QFontMetrics fm(m_font);
    // The larger of the reserved and the actual width, plus 2 pixels of slack: 120 reserved and 90
    // needed give 122.
    return {std::max(fm.horizontalAdvance(m_widest), fm.horizontalAdvance(m_text)) + 2,
            fm.height()};
}

void SteadyText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(theme().color.textSecondaryColor());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

// ---- StudyTopBar

StudyTopBar::StudyTopBar(std::shared_ptr<app::AppCoordinator> app,
                         std::shared_ptr<studyhost::StudyHost> host,
                         std::function<void()> onSettings, std::function<void()> onExit,
                         QWidget *parent)
    : Band(0.75, parent), m_app(app), m_host(host), m_store(&host->store()),
      m_title(new TokenLabel(15, QFont::DemiBold, studyviews::tokenText, this)),
      m_badge(new HintCapsule(this)), m_round(new HintCapsule(this)),
      m_listen(barButton("Nghe lại", this)), m_settings(barButton("Cài đặt", this)),
      m_exit(barButton("Thoát", this)) {
    // The app and the host must both be non-null here: the host has already been dereferenced for
    // its store, and the app is connected to below. The bar's members keep only weak references to
    // them.
    auto *row = new QHBoxLayout(this);
    // Ignored makes the layout disregard the text's own width, so the label takes what the other
    // widgets leave, and the elided text set later cannot change that width in turn.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setMinimumWidth(0);
    // The title gives way last, and then ends in "…" rather than at the edge of its room.
    m_title->installEventFilter(this);
    row->addWidget(m_title, 1);
    m_badge->setObjectName(QStringLiteral("hintBadge"));
    row->addWidget(m_badge);
    m_round->setObjectName(QStringLiteral("roundBadge"));
    row->addWidget(m_round);
    row->addWidget(m_listen);
    row->addWidget(m_settings);
    row->addWidget(m_exit);
    new ThemeContextTracker(this, [row](ThemeContext *c) {
        const double k = c->uiScale();
        row->setSpacing(qRound(12 * k));
        row->setContentsMargins(qRound(20 * k), qRound(10 * k), qRound(20 * k), qRound(10 * k));
    });

    connect(m_listen, &QPushButton::clicked, this, [this] {
        if (m_store)
            m_store->shortcut({qwcore::ShortcutCmd::Type::listen, 0});
    });
    connect(m_settings, &QPushButton::clicked, this, [onSettings = std::move(onSettings)] {
        if (onSettings)
            onSettings();
    });
    connect(m_exit, &QPushButton::clicked, this, [this, onExit = std::move(onExit)] {
        // Either the callback or the shortcut, not both: given a callback, the store hears nothing
        // from this button.
        if (onExit)
            onExit();
        else if (m_store)
            m_store->shortcut({qwcore::ShortcutCmd::Type::exit, 0});
    });
    connect(m_store, &study::StudyStore::phaseChanged, this, &StudyTopBar::syncBadge);
    connect(m_store, &study::StudyStore::displayChanged, this, &StudyTopBar::syncBadge);
    connect(app.get(), &app::AppCoordinator::activeReviewChanged, this, &StudyTopBar::syncTitle);
    syncTitle();
    syncBadge();
}

// isHidden() reflects the setVisible() call in syncBadge() even while the bar itself is off
// screen, when isVisible() would be false.
QString StudyTopBar::hintBadge() const {
    return m_badge->isHidden() ? QString() : m_badge->text();
}

void StudyTopBar::syncTitle() {
    const auto app = m_app.lock();
    const auto host = m_host.lock();
    if (!app || !host)
        return;
    const std::string &unit = host->unitID();
    // A review has no unit title and is named by its focus; any other unit is named by its title
    // and has no focus. The unused one is passed empty.
    const std::string unitTitle = unit == "review" ? std::string() : app->unitTitle(unit);
    const std::string focus = unit == "review" ? app->activeReview().focus.title() : std::string();
    // The full title is kept apart from the label, which may hold a shortened copy; the tooltip
    // and the accessible name carry the full one.
    m_fullTitle = qs(topBarTitle(unit, host->skill(), unitTitle, focus));
    m_title->setToolTip(m_fullTitle);
    m_title->setAccessibleName(m_fullTitle);
    elideTitle();
}

// Cuts from m_fullTitle, not from the label's text, so a bar that grows wider gets its lost words
// back. Without any width the full text is set, and the next Resize event cuts it.
void StudyTopBar::elideTitle() {
    const int width = m_title->width();
    m_title->setText(
        width > 0 ? QFontMetrics(m_title->font()).elidedText(m_fullTitle, Qt::ElideRight, width)
                  : m_fullTitle);
}

bool StudyTopBar::eventFilter(QObject *watched, QEvent *event) {
    // A font change alters the text's width without resizing the label, so it needs a new cut too.
    // The event is only observed and still goes on to the base class.
    if (watched == m_title &&
        (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        elideTitle();
    return Band::eventFilter(watched, event);
}

void StudyTopBar::syncBadge() {
    if (!m_store)
        return;
    // Qualified because the member hintBadge() hides the free function of that name.
    const auto badge = studyscreen::hintBadge(m_store->phase().stage, m_store->display().hint);
    // A badge without a value is only hidden and keeps its old text, which is why the accessors
    // check for hiding first.
    m_badge->setVisible(badge.has_value());
    if (badge)
        m_badge->setText(qs(*badge));
    const auto round = studyviews::roundText(m_store->phase());
    m_round->setVisible(round.has_value());
    if (round)
        m_round->setText(qs(*round));
}

QString StudyTopBar::roundBadge() const {
    return m_round->isHidden() ? QString() : m_round->text();
}

// ---- StudyProgressBar

StudyProgressBar::StudyProgressBar(study::StudyStore *store, bool showSpeed, bool showTree,
                                   QWidget *parent)
    : Band(0.5, parent), m_store(store),
      m_position(new TokenLabel(13, QFont::Medium, studyviews::tokenText, this,
                                ThemeFontDesign::monospaced)),
      m_bar(new hqxthemekit::ThemedProgressBar(0, 1, 6)) {
    auto *row = new QHBoxLayout(this);
    row->addWidget(m_position);
    // The bar takes the room between the position and the ring, up to its widest.
    auto *column = new QVBoxLayout;
    // The bar was made without a parent; adding this column to the row below hands it to the band.
    column->addWidget(m_bar);
    m_bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (showSpeed) {
        // The sample reserves room for a three-digit speed and a full percentage.
        m_speed = new SteadyText(12, QStringLiteral("888 WPM · 100%"), this);
        column->addWidget(m_speed, 0, Qt::AlignHCenter);
    }
    row->addStretch(1);
    // The free room is shared 1 : 4 : 1, so 600 spare pixels offer the column about 400.
    row->addLayout(column, 4);
    row->addStretch(1);
    if (showTree) {
        m_ring = new designsystem::MasteryRingIcon(1, 40, this);
        row->addWidget(m_ring);
    }
    new ThemeContextTracker(this, [this, row, column](ThemeContext *c) {
        const double k = c->uiScale();
        row->setSpacing(qRound(14 * k));
        row->setContentsMargins(qRound(20 * k), qRound(8 * k), qRound(20 * k), qRound(8 * k));
        column->setSpacing(qRound(4 * k));
        m_bar->setMaximumWidth(qRound(420 * k));
        // The ring takes its size in the constructor, so a new scale needs a new ring. The level
        // is carried over, and appending restores its place because the ring is the row's last
        // item.
        if (m_ring) {
            const int level = m_ring->level();
            delete m_ring;
            m_ring = new designsystem::MasteryRingIcon(level, 40 * k, this);
            row->addWidget(m_ring);
        }
    });
    connect(store, &study::StudyStore::phaseChanged, this, &StudyProgressBar::sync);
    connect(store, &study::StudyStore::metricsChanged, this, &StudyProgressBar::sync);
    sync();
}

void StudyProgressBar::sync() {
    if (!m_store)
        return;
    const qwcore::PhaseState &phase = m_store->phase();
    const ProgressValues p = progressValues(phase);
    m_position->setText(qs(progressText(p)));
    // Kept for the accessors, and as doubles because the bar is drawn from them.
    m_filled = double(p.filled);
    m_total = double(p.total);
    m_bar->setValue(m_filled, m_total);
    if (m_speed)
        m_speed->setText(qs(studyscreen::speedText(m_store->metrics())));
    if (m_ring)
        m_ring->setLevel(ringLevel(phase.stage));
}

} // namespace studyscreen
