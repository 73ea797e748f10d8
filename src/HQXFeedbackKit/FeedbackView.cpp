/*
 * Builds and runs the feedback form, either as a standalone sheet with title bar and scroll area
 * or embedded bare in a host's page. Edits go one way: a widget signal changes state_, and
 * refresh() derives model_ from state_ and the store and writes it back into the widgets.
 * restyle() applies what depends on the appearance alone and must be followed by refresh(),
 * because it drops the record of the chips and preview rows shown. submit() hands the state to the
 * store and comes back with a receipt or an error line, which is then kept in view while the
 * layout settles.
 */
#include "HQXFeedbackKit/FeedbackView.h"

#include "HQXFeedbackKit/FeedbackAPIError.h"
#include "HQXFeedbackKit/FeedbackAttachmentSection.h"
#include "HQXFeedbackKit/FeedbackFonts.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/FeedbackTexts.h"
#include "HQXFeedbackKit/FeedbackWidgets.h"
#include "Platform/AdaptiveGridLayout.h"

#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace hqxfeedbackkit {

namespace {

// Nests a column without margins in the form's layout. It stays a plain layout rather than a
// widget, which is how restyle() tells these columns from the form's other items when it sets
// their spacing.
QVBoxLayout *section(QVBoxLayout *parent, QWidget *host) {
    auto *box = new QVBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    parent->addLayout(box);
    Q_UNUSED(host);
    return box;
}

} // namespace

// A null store means the shared one. The widgets are built before the store and the tracker are
// connected, since both lead to functions that write into them. The fields themselves are filled
// later, at the first show.
FeedbackView::FeedbackView(FeedbackStore *store, std::optional<QString> initialCategory,
                           std::map<QString, QString> extraContext, bool embedded, QWidget *parent)
    : QWidget(parent), store_(store ? store : &FeedbackStore::shared()),
      initialCategory_(std::move(initialCategory)), extraContext_(std::move(extraContext)),
      embedded_(embedded) {
    setObjectName(QStringLiteral("FeedbackView"));
    // Standalone it fills all of itself in paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent, !embedded_);
    build();
    connect(store_, &FeedbackStore::configurationChanged, this, &FeedbackView::refresh);
    connect(store_, &FeedbackStore::isSubmittingChanged, this, &FeedbackView::refresh);
    tracker_ = new FeedbackAppearanceTracker(this, [this](const FeedbackAppearance &) {
        if (!tracker_)
            return;
        // restyle() goes first: it clears the shown chips and preview rows, and refresh() then
        // makes them again with the new fonts and colours.
        restyle();
        refresh();
    });
    // The tracker's first call came before tracker_ was set.
    restyle();
    refresh();
}

// The view is made standalone, without a parent, a starting category or extra context, and is
// handed to makeSheet. Its dismiss() later finds the dialog through window() and rejects it.
QDialog *FeedbackView::presentSheet(QWidget *owner, FeedbackStore *store) {
    auto *view = new FeedbackView(store, std::nullopt, {}, false);
    QDialog *sheet =
        makeSheet(owner, view, kitText("Góp ý & Báo lỗi"), QSize(520, 540), QSize(560, 620));
    sheet->setObjectName(QStringLiteral("FeedbackSheet"));
    return sheet;
}

// Creates each widget once, without sizes or colours and mostly without texts, which restyle() and
// refresh() supply. The order in which items enter the layouts matters, because restyle() reaches
// some of them by index.
void FeedbackView::build() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("FeedbackContent"));
    contentLayout_ = new QVBoxLayout(content);
    // Embedded, the content sits directly in the view and scrolling is left to the host;
    // titleBar_, close_ and navigationTitle_ are not created, so code that uses them must check
    // embedded_ or the pointer first.
    if (embedded_) {
        contentLayout_->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(content);
    } else {
        titleBar_ = new QWidget(this);
        auto *bar = new QHBoxLayout(titleBar_);
        close_ = new FeedbackButton(titleBar_);
        close_->setObjectName(QStringLiteral("CloseButton"));
        navigationTitle_ = new FeedbackText(titleBar_);
        navigationTitle_->setWrap(false);
        bar->addWidget(close_);
        bar->addStretch(1);
        bar->addWidget(navigationTitle_);
        bar->addStretch(1);
        bar->addSpacing(close_->sizeHint().width());
        outer->addWidget(titleBar_);
        connect(close_, &QAbstractButton::clicked, this, &FeedbackView::dismiss);
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(content);
        // setWidget turns the content's background filling on; the host's background shows instead.
        content->setAutoFillBackground(false);
        outer->addWidget(scroll, 1);
    }

    form_ = new QWidget(content);
    form_->setObjectName(QStringLiteral("FeedbackForm"));
    formLayout_ = new QVBoxLayout(form_);
    formLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->addWidget(form_);

    // Category.
    auto *category = section(formLayout_, form_);
    categoryHeading_ = new FeedbackText(form_);
    chips_ = new QWidget(form_);
    chips_->setObjectName(QStringLiteral("CategoryChips"));
    // One column is only a start; restyle() installs the rule that depends on the scale and the
    // chips' widths.
    new platform::AdaptiveGridLayout([](double) { return 1; }, 8, 8, chips_);
    category->addWidget(categoryHeading_);
    category->addWidget(chips_);

    // Rating.
    ratingSection_ = new QWidget(form_);
    auto *rating = new QVBoxLayout(ratingSection_);
    rating->setContentsMargins(0, 0, 0, 0);
    ratingHeading_ = new FeedbackText(ratingSection_);
    auto *starRow = new QHBoxLayout;
    // Stars are stored in the order of their values, so the star for value v is stars_[v - 1];
    // refresh() relies on this.
    for (int v = 1; v <= 5; ++v) {
        auto *star = new FeedbackButton(ratingSection_);
        star->setObjectName(QStringLiteral("Star%1").arg(v));
        // Read as the value it gives, as the form shows it once chosen.
        star->setAccessibleName(hostText("%lld/5", {v}));
        connect(star, &QAbstractButton::clicked, this, [this, v] { pressStar(v); });
        stars_.push_back(star);
        starRow->addWidget(star);
    }
    ratingValue_ = new FeedbackText(ratingSection_);
    ratingValue_->setObjectName(QStringLiteral("RatingValue"));
    ratingValue_->setWrap(false);
    starRow->addWidget(ratingValue_);
    starRow->addStretch(1);
    rating->addWidget(ratingHeading_);
    rating->addLayout(starRow);
    formLayout_->addWidget(ratingSection_);

    // Message.
    auto *messageBox = section(formLayout_, form_);
    messageHeading_ = new FeedbackText(form_);
    message_ = new FeedbackTextEditor(form_);
    message_->editor()->setObjectName(QStringLiteral("MessageEditor"));
    messageBox->addWidget(messageHeading_);
    messageBox->addWidget(message_);
    // textChanged also fires when refresh() sets the text itself; setMessage() returns on an equal
    // text, which ends that loop.
    connect(message_->editor(), &QPlainTextEdit::textChanged, this,
            [this] { setMessage(message_->editor()->toPlainText()); });

    // Attachments.
    auto *attachmentBox = section(formLayout_, form_);
    attachmentHeading_ = new FeedbackText(form_);
    attachments_ = new FeedbackAttachmentSection(form_);
    attachmentBox->addWidget(attachmentHeading_);
    attachmentBox->addWidget(attachments_);
    // The section reports its whole list after an edit, and the list replaces the one in state_.
    // refresh() then hands it back, so state_ stays the one source for what is shown and sent.
    connect(attachments_, &FeedbackAttachmentSection::attachmentsEdited, this,
            [this](const std::vector<FeedbackAttachment> &list) {
                stopRevealing();
                state_.attachments = list;
                refresh();
            });

    // Contact.
    auto *contactBox = section(formLayout_, form_);
    contactHeading_ = new FeedbackText(form_);
    contactField_ = new FeedbackCard(form_);
    auto *contactLayout = new QHBoxLayout(contactField_);
    contact_ = new QLineEdit(contactField_);
    contact_->setObjectName(QStringLiteral("ContactField"));
    contact_->setFrame(false);
    contact_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    contactLayout->addWidget(contact_);
    contactBox->addWidget(contactHeading_);
    contactBox->addWidget(contactField_);
    // textEdited reports typing but not setText(), so refresh() can write the field without coming
    // back here.
    connect(contact_, &QLineEdit::textEdited, this, &FeedbackView::setContactEmail);

    // Diagnostics.
    diagnostics_ = new FeedbackCard(form_);
    auto *diag = new QVBoxLayout(diagnostics_);
    auto *toggleRow = new QHBoxLayout;
    diagnosticsToggle_ = new QCheckBox(diagnostics_);
    diagnosticsToggle_->setObjectName(QStringLiteral("DiagnosticsToggle"));
    auto *toggleTexts = new QVBoxLayout;
    toggleTexts->setSpacing(2);
    diagnosticsTitle_ = new FeedbackText(diagnostics_);
    diagnosticsDetail_ = new FeedbackText(diagnostics_);
    toggleTexts->addWidget(diagnosticsTitle_);
    toggleTexts->addWidget(diagnosticsDetail_);
    toggleRow->addWidget(diagnosticsToggle_, 0, Qt::AlignTop);
    toggleRow->addLayout(toggleTexts, 1);
    diag->addLayout(toggleRow);
    previewToggle_ = new FeedbackButton(diagnostics_);
    previewToggle_->setObjectName(QStringLiteral("PreviewToggle"));
    preview_ = new QWidget(diagnostics_);
    preview_->setObjectName(QStringLiteral("DiagnosticsPreview"));
    new QVBoxLayout(preview_);
    diag->addWidget(previewToggle_, 0, Qt::AlignLeft);
    diag->addWidget(preview_);
    formLayout_->addWidget(diagnostics_);
    // toggled, unlike clicked, also fires on setChecked(); refresh() therefore blocks the box's
    // signals while it sets the mark.
    connect(diagnosticsToggle_, &QCheckBox::toggled, this, &FeedbackView::setIncludeDiagnostics);
    connect(previewToggle_, &QAbstractButton::clicked, this, &FeedbackView::togglePreview);

    // Headings a screen reader can jump between.
    for (FeedbackText *heading :
         {categoryHeading_, ratingHeading_, messageHeading_, attachmentHeading_, contactHeading_})
        heading->setHeading(true);
    if (navigationTitle_)
        navigationTitle_->setHeading(true);

    // Error line and send button.
    errorLine_ = new FeedbackErrorLine(form_);
    formLayout_->addWidget(errorLine_);
    send_ = new FeedbackButton(form_);
    send_->setObjectName(QStringLiteral("SendButton"));
    formLayout_->addWidget(send_);
    connect(send_, &QAbstractButton::clicked, this, &FeedbackView::submit);

    // Confirmation.
    confirmation_ = new FeedbackCard(content);
    confirmation_->setObjectName(QStringLiteral("ConfirmationCard"));
    auto *confirm = new QVBoxLayout(confirmation_);
    confirmationIcon_ = new FeedbackIcon(confirmation_);
    confirmationTitle_ = new FeedbackText(confirmation_);
    confirmationTitle_->setHeading(true);
    confirmationMessage_ = new FeedbackText(confirmation_);
    receipt_ = new FeedbackText(confirmation_);
    receipt_->setObjectName(QStringLiteral("ReceiptLine"));
    auto *buttons = new QHBoxLayout;
    sendAnother_ = new FeedbackButton(confirmation_);
    sendAnother_->setObjectName(QStringLiteral("SendAnotherButton"));
    done_ = new FeedbackButton(confirmation_);
    done_->setObjectName(QStringLiteral("DoneButton"));
    buttons->addStretch(1);
    buttons->addWidget(sendAnother_);
    buttons->addWidget(done_);
    buttons->addStretch(1);
    confirm->addWidget(confirmationIcon_, 0, Qt::AlignHCenter);
    confirm->addWidget(confirmationTitle_);
    confirm->addWidget(confirmationMessage_);
    confirm->addWidget(receipt_);
    confirm->addLayout(buttons);
    contentLayout_->addWidget(confirmation_);
    // Takes up the spare height, so a short form or the confirmation stays at the top instead of
    // being spread out.
    contentLayout_->addStretch(1);
    connect(sendAnother_, &QAbstractButton::clicked, this, &FeedbackView::sendAnother);
    connect(done_, &QAbstractButton::clicked, this, &FeedbackView::dismiss);
    // Until this is set refresh() does nothing, since it would reach widgets that do not exist
    // yet.
    built_ = true;
}

// Applies the sizes, fonts and colours that follow from the appearance and not from the form's
// state. Several layouts are found by position, so adding or moving an item in build() means
// checking the indexes here.
void FeedbackView::restyle() {
    const FeedbackAppearance &app = tracker_->appearance();
    const int s16 = app.px(16);
    contentLayout_->setSpacing(s16);
    if (!embedded_) {
        const int pad = app.px(20);
        contentLayout_->setContentsMargins(pad, pad, pad, pad);
        titleBar_->layout()->setContentsMargins(app.px(12), app.px(8), app.px(12), app.px(8));
    }
    formLayout_->setSpacing(s16);
    // Only the nested columns match: an item that holds a widget has no layout, and the cast gives
    // null for it. The category, message, attachment and contact columns get their spacing here.
    for (int i = 0; i < formLayout_->count(); ++i)
        if (auto *box = qobject_cast<QVBoxLayout *>(formLayout_->itemAt(i)->layout()))
            box->setSpacing(app.px(6));
    // Item 0 is the category column. This must come after the loop, which has just given it the
    // smaller spacing of 6.
    formLayout_->itemAt(0)->layout()->setSpacing(app.px(8));
    ratingSection_->layout()->setSpacing(app.px(6));
    // In the rating section item 0 is the heading and item 1 the row of stars.
    static_cast<QBoxLayout *>(ratingSection_->layout()->itemAt(1)->layout())->setSpacing(app.px(8));
    auto *grid = static_cast<platform::AdaptiveGridLayout *>(chips_->layout());
    // Kept as unrounded numbers for the column calculation: at a scale of 1.25 they are 162.5 and
    // 10.
    const double minWidth = 130 * app.scale, spacing = 8 * app.scale;
    // Columns never narrower than the widest chip, so that no category name is cut short.
    grid->setColumnsRule([grid, minWidth, spacing](double width) {
        double widest = minWidth;
        for (int i = 0; i < grid->count(); ++i)
            if (QWidget *chip = grid->itemAt(i)->widget())
                widest = std::max(widest, double(chip->sizeHint().width()));
        return platform::adaptiveColumns(width, widest, spacing);
    });
    grid->setSpacings(app.px(8), app.px(8));

    const QFont heading = app.font(13, QFont::DemiBold);
    for (FeedbackText *t :
         {categoryHeading_, ratingHeading_, messageHeading_, attachmentHeading_, contactHeading_})
        t->setLook(heading, app.textSecondary);
    const int pad10 = app.px(10);
    message_->setFieldLook(app.surface, app.border, app.controlRadius, pad10, app.px(110),
                           app.px(180), app.font(14, QFont::Normal), app.text,
                           withAlpha(app.textSecondary, 0.65));
    contactField_->setLook(app.surface, app.border, app.controlRadius);
    contactField_->layout()->setContentsMargins(pad10, pad10, pad10, pad10);
    contact_->setFont(app.font(14, QFont::Normal));
    // The style sheet set in build() covers only the field's background, so the text and
    // placeholder colours go through the palette.
    QPalette pal = contact_->palette();
    pal.setColor(QPalette::Text, app.text);
    pal.setColor(QPalette::PlaceholderText, withAlpha(app.textSecondary, 0.65));
    contact_->setPalette(pal);
    diagnostics_->setLook(withAlpha(app.surfaceAlt, 0.6), QColor(), app.controlRadius);
    const int pad12 = app.px(12);
    diagnostics_->layout()->setContentsMargins(pad12, pad12, pad12, pad12);
    diagnostics_->layout()->setSpacing(app.px(8));
    diagnosticsTitle_->setLook(app.font(13, QFont::DemiBold), app.text);
    diagnosticsDetail_->setLook(app.font(11, QFont::Normal), app.textSecondary);
    pal = diagnosticsToggle_->palette();
    pal.setColor(QPalette::Highlight, app.accent);
    pal.setColor(QPalette::Base, app.surface);
    pal.setColor(QPalette::Text, app.text);
    pal.setColor(QPalette::WindowText, app.text);
    diagnosticsToggle_->setPalette(pal);
    preview_->layout()->setContentsMargins(0, app.px(6), 0, 0);
    preview_->layout()->setSpacing(app.px(4));
    errorLine_->setLook(app);

    confirmation_->setLook(app.surface, app.border, app.cardRadius);
    const int pad24 = app.px(24);
    confirmation_->layout()->setContentsMargins(pad24, pad24, pad24, pad24);
    confirmation_->layout()->setSpacing(app.px(14));
    confirmationIcon_->setIcon(QStringLiteral("checkmark.circle.fill"), app.px(44), app.positive);
    confirmationTitle_->setLook(app.font(20, QFont::Bold, true), app.text, 0, Qt::AlignHCenter);
    confirmationMessage_->setLook(app.font(14, QFont::Normal), app.textSecondary, 0,
                                  Qt::AlignHCenter);
    // The system's fixed-pitch font gives the other properties; only its family and pixel size are
    // replaced.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setFamilies({QString::fromLatin1(kMonospacedFamily)});
    mono.setPixelSize(11);
    receipt_->setLook(mono, app.textSecondary, 0, Qt::AlignHCenter);
    // Item 4 is the row of buttons, after the icon, title, message and receipt at 0 to 3.
    static_cast<QBoxLayout *>(confirmation_->layout()->itemAt(4)->layout())->setSpacing(app.px(10));
    // Chips and preview rows count as unchanged while they match these lists. Emptying the lists
    // makes the next refresh() build them anew, which the preview labels need because they get
    // their look only when created.
    shownChips_.clear();
    shownPreview_.clear();
    update();
}

// Makes new buttons only when the ids or their order changed, and otherwise updates the existing
// ones. A click on a chip leads here from within that button's own signal; as selecting leaves the
// ids alone, the button is not removed while it is still handling the click.
void FeedbackView::rebuildChips() {
    const FeedbackAppearance &app = tracker_->appearance();
    auto *grid = chips_->layout();
    // The sizes are compared first because this form of std::equal takes its length from the first
    // range alone and would read past the end of a shorter second one.
    if (shownChips_.size() != model_.chips.size() ||
        !std::equal(shownChips_.begin(), shownChips_.end(), model_.chips.begin(),
                    [](const auto &a, const auto &b) { return a.id == b.id; })) {
        clearLayout(grid);
        for (const auto &chip : model_.chips) {
            auto *button = new FeedbackButton(chips_);
            button->setObjectName(QStringLiteral("Chip_") + chip.id);
            // Copied for the lambda: chip refers into model_, which the next refresh() replaces.
            const QString id = chip.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] { selectCategory(id); });
            grid->addWidget(button);
        }
    }
    // Titles, selection and colours are written on every pass, also for buttons that were kept.
    // Buttons were added in the order of the chips, so item i belongs to chip i.
    for (std::size_t i = 0; i < model_.chips.size(); ++i) {
        const auto &chip = model_.chips[i];
        auto *button = static_cast<FeedbackButton *>(grid->itemAt(int(i))->widget());
        ButtonLook look;
        look.fill = chip.selected ? app.accent : app.surfaceAlt;
        look.stroke = chip.selected ? app.accent : app.border;
        look.foreground = chip.selected ? app.onAccent : app.text;
        look.radius = app.controlRadius;
        look.padding = QMargins(app.px(10), app.px(9), app.px(10), app.px(9));
        look.font = app.font(13, chip.selected ? QFont::DemiBold : QFont::Normal);
        look.icon = chip.icon;
        look.iconSide = app.px(15);
        look.spacing = app.px(6);
        button->setText(chip.title);
        // Read whole: an "&" in the title is a letter, not a mnemonic.
        button->setAccessibleName(chip.title);
        // The question the chips answer, read with each of them.
        button->setAccessibleDescription(model_.categoryHeading);
        button->setLook(look);
        button->setProperty("selected", chip.selected);
    }
    shownChips_ = model_.chips;
}

// Replaces all rows when any label or value differs, and leaves them alone otherwise, so that
// typing in the form does not recreate the labels with each character.
void FeedbackView::rebuildPreview() {
    if (model_.previewRows == shownPreview_)
        return;
    const FeedbackAppearance &app = tracker_->appearance();
    clearLayout(preview_->layout());
    for (const auto &[label, value] : model_.previewRows) {
        auto *row = new QHBoxLayout;
        auto *l = new FeedbackText(preview_);
        l->setWrap(false);
        l->setLook(app.font(11, QFont::Normal), app.textSecondary);
        l->setText(label);
        auto *v = new FeedbackText(preview_);
        v->setWrap(false);
        v->setLook(app.font(11, QFont::Normal), app.text, 0, Qt::AlignRight);
        v->setText(value);
        row->addWidget(l);
        row->addStretch(1);
        row->addWidget(v);
        static_cast<QVBoxLayout *>(preview_->layout())->addLayout(row);
    }
    shownPreview_ = model_.previewRows;
}

// Brings every widget in line with state_ and the store, and may be called at any time and
// repeatedly. Since it runs on each keystroke, setters that would disturb the user or raise a
// signal are called only when the value differs.
void FeedbackView::refresh() {
    if (!built_ || !tracker_ || !store_)
        return;
    const FeedbackAppearance &app = tracker_->appearance();
    // Everything below reads its texts and flags from this model; the fields' own contents come
    // straight from state_.
    model_ = makeFeedbackFormViewModel(state_, store_->configuration(), store_->isSubmitting(),
                                       embedded_, extraContext_);
    if (!embedded_) {
        navigationTitle_->setText(model_.navigationTitle);
        navigationTitle_->setLook(app.font(15, QFont::DemiBold, true), app.text);
        close_->setText(model_.closeText);
        ButtonLook closeLook;
        closeLook.foreground = app.accent;
        closeLook.font = app.font(13, QFont::Medium);
        closeLook.padding = QMargins(app.px(6), app.px(4), app.px(6), app.px(4));
        close_->setLook(closeLook);
    }
    form_->setVisible(!model_.showConfirmation);
    confirmation_->setVisible(model_.showConfirmation);

    categoryHeading_->setText(model_.categoryHeading);
    rebuildChips();
    chips_->setVisible(!model_.chips.empty());

    ratingSection_->setVisible(model_.ratingVisible);
    ratingHeading_->setText(model_.ratingHeading);
    // Stars up to the rating are filled: with filledStars at 3, stars 1 to 3 are filled and 4 and
    // 5 are outlines; at 0 all five are outlines.
    for (int v = 1; v <= 5; ++v) {
        stars_[v - 1]->setAccessibleDescription(model_.ratingHeading);
        const bool filled = model_.filledStars >= v;
        ButtonLook look;
        look.foreground = filled ? app.warning : withAlpha(app.textSecondary, 0.6);
        look.icon = filled ? QStringLiteral("star.fill") : QStringLiteral("star");
        look.iconSide = app.px(20);
        stars_[v - 1]->setLook(look);
        stars_[v - 1]->setProperty("filled", filled);
    }
    ratingValue_->setLook(app.font(12, QFont::Medium), app.textSecondary);
    ratingValue_->setText(model_.ratingValue.value_or(QString()));
    ratingValue_->setVisible(model_.ratingValue.has_value());

    messageHeading_->setText(model_.messageHeading);
    message_->editor()->setPlaceholderText(model_.messagePlaceholder);
    message_->editor()->setAccessibleName(model_.messagePlaceholder);
    message_->editor()->setAccessibleDescription(model_.messageHeading);
    // setPlainText() would move the cursor to the start and drop the undo history. While the user
    // types, state_ already holds the same text, so the editor is left alone; it is written only
    // when state_ was changed from elsewhere.
    if (message_->editor()->toPlainText() != state_.message)
        message_->editor()->setPlainText(state_.message);

    attachmentHeading_->setText(model_.attachmentHeading);
    attachments_->screenshotButton()->setAccessibleDescription(model_.attachmentHeading);
    attachments_->fileButton()->setAccessibleDescription(model_.attachmentHeading);
    attachments_->setMaxCount(model_.attachmentLimit);
    if (model_.canCaptureScreen) {
        // The section keeps this function for later, so it holds a guarded pointer: if the store
        // has been destroyed by then, the capture gives no attachment instead of reaching a dead
        // object.
        QPointer<FeedbackStore> store = store_;
        attachments_->setCaptureScreen([store]() -> std::optional<FeedbackAttachment> {
            if (!store)
                return std::nullopt;
            return store->captureWindowScreenshotAttachment();
        });
    } else {
        // An empty function takes back one set on an earlier pass, for a configuration that no
        // longer allows capturing.
        attachments_->setCaptureScreen({});
    }
    attachments_->setAttachments(state_.attachments);

    contactHeading_->setText(model_.contactHeading);
    contact_->setPlaceholderText(model_.contactPlaceholder);
    contact_->setAccessibleName(model_.contactHeading);
    // Compared first because setText() puts the cursor at the end, which would get in the way of
    // typing in the middle of an address.
    if (contact_->text() != state_.contactEmail)
        contact_->setText(state_.contactEmail);

    diagnosticsTitle_->setText(model_.diagnosticsTitle);
    diagnosticsToggle_->setAccessibleName(model_.diagnosticsTitle);
    diagnosticsDetail_->setText(model_.diagnosticsDetail);
    if (diagnosticsToggle_->isChecked() != state_.includeDiagnostics) {
        // Without the blocker setChecked() would call setIncludeDiagnostics(), which stops the
        // revealing of an error and starts a second refresh() inside this one.
        const QSignalBlocker block(diagnosticsToggle_);
        diagnosticsToggle_->setChecked(state_.includeDiagnostics);
    }
    previewToggle_->setVisible(model_.previewVisible);
    previewToggle_->setText((model_.previewExpanded ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) +
                            model_.previewTitle);
    ButtonLook previewLook;
    previewLook.foreground = app.textSecondary;
    previewLook.font = app.font(12, QFont::Medium);
    previewLook.leading = true;
    previewToggle_->setLook(previewLook);
    rebuildPreview();
    // The expanded flag can outlast the preview itself, so both are needed before the rows are
    // shown.
    preview_->setVisible(model_.previewVisible && model_.previewExpanded);

    errorLine_->setError(model_.errorText);

    send_->setText(model_.sendText);
    ButtonLook sendLook;
    // The dimmed look and the enabled state are separate values of the model; neither is derived
    // from the other here.
    sendLook.fill = model_.sendDimmed ? withAlpha(app.accent, 0.45) : app.accent;
    sendLook.foreground = app.onAccent;
    sendLook.radius = app.controlRadius;
    sendLook.padding = QMargins(0, app.px(12), 0, app.px(12));
    sendLook.font = app.font(15, QFont::DemiBold);
    sendLook.icon = QStringLiteral("paperplane.fill");
    sendLook.iconSide = app.px(16);
    sendLook.busy = model_.sending;
    send_->setLook(sendLook);
    send_->setEnabled(model_.sendEnabled);

    confirmationTitle_->setText(model_.confirmationTitle);
    confirmationMessage_->setText(model_.confirmationMessage);
    receipt_->setText(model_.receiptLine);
    sendAnother_->setText(model_.sendAnotherText);
    ButtonLook bordered;
    bordered.fill = app.surfaceAlt;
    bordered.stroke = app.border;
    bordered.foreground = app.text;
    bordered.radius = app.controlRadius;
    bordered.padding = QMargins(app.px(12), app.px(6), app.px(12), app.px(6));
    bordered.font = app.font(13, QFont::Medium);
    sendAnother_->setLook(bordered);
    done_->setText(model_.doneText);
    // Starts as a copy of the bordered look, so both buttons share padding, radius and font, and
    // only the colours and the outline differ.
    ButtonLook prominent = bordered;
    prominent.fill = app.accent;
    prominent.stroke = QColor();
    prominent.foreground = app.onAccent;
    done_->setLook(prominent);
    done_->setVisible(model_.doneVisible);
}

// Like the other edits below, it ends the revealing of an error before refreshing, so that a
// layout change caused by the edit does not scroll the form away from the user.
void FeedbackView::selectCategory(const QString &id) {
    stopRevealing();
    state_.selectedCategory = id;
    refresh();
}

void FeedbackView::pressStar(int value) {
    stopRevealing();
    // The qualified name is needed: inside the class the plain one means this member function. The
    // free function works out the new rating from the old one and the pressed star.
    state_.rating = hqxfeedbackkit::pressStar(state_.rating, value);
    refresh();
}

// Reached for typing and for texts set by refresh(). An equal text returns at once, so a write by
// the program neither starts another refresh nor ends the revealing of an error.
void FeedbackView::setMessage(const QString &message) {
    if (message == state_.message)
        return;
    stopRevealing();
    state_.message = message;
    refresh();
}

void FeedbackView::setContactEmail(const QString &email) {
    stopRevealing();
    state_.contactEmail = email;
    refresh();
}

void FeedbackView::setIncludeDiagnostics(bool on) {
    stopRevealing();
    state_.includeDiagnostics = on;
    refresh();
}

void FeedbackView::togglePreview() {
    stopRevealing();
    state_.showDiagnosticsPreview = !state_.showDiagnosticsPreview;
    refresh();
}

// Checks again what the button's state already shows, since the store may be busy with a
// submission started by another view. The result comes back later through whenFinished(), and
// until then isSubmittingChanged keeps the button up to date.
void FeedbackView::submit() {
    if (!store_ || !canSubmit(state_.message) || store_->isSubmitting())
        return;
    // The reason of the previous attempt goes away before the new one starts, so an old error is
    // not shown beside a running submission.
    state_.errorText.reset();
    stopRevealing();
    refresh();
    // 0 stands for no rating and is sent as absent rather than as a value: 0 becomes nullopt, 4
    // stays 4.
    const std::optional<std::int64_t> rating =
        state_.rating > 0 ? std::optional<std::int64_t>(state_.rating) : std::nullopt;
    auto future =
        store_->submitFeedback(sentCategory(state_), state_.message, rating, state_.contactEmail,
                               state_.includeDiagnostics, state_.attachments, extraContext_);
    whenFinished(this, future, [this](const foundation::Result<FeedbackReceipt> &result) {
        if (result) {
            // The signal comes last, once the receipt is stored and shown, so a listener finds the
            // view in its final state and nothing here touches the view afterwards.
            state_.receipt = *result;
            refresh();
            emit submitted(*result);
        } else {
            state_.errorText = failureText(result.error(), store_->configuration());
            // The line must have its text and be visible before followError(), as revealError()
            // does nothing for a hidden line.
            refresh();
            followError();
        }
    });
}

// Starts by dropping earlier connections, so a second failure does not double them. It walks up
// the whole parent chain and so covers the view's own scroll area as well as one of the host
// around an embedded form.
void FeedbackView::followError() {
    stopRevealing();
    // The line stands by the button, where the sheet may not be scrolled; it takes its height
    // over the next layout passes (a wrapped reason settles one pass later), and every pass that
    // changes a scroll range brings it and the button back in view, until the learner scrolls or
    // changes the form.
    for (QWidget *w = errorLine_->parentWidget(); w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            QScrollBar *bar = scroll->verticalScrollBar();
            revealing_.push_back(
                connect(bar, &QScrollBar::rangeChanged, this, &FeedbackView::revealError));
            // actionTriggered comes from the user's wheel, keys or dragging, not from setValue(),
            // which ensureWidgetVisible() uses. The form's own scrolling therefore does not end
            // the revealing.
            revealing_.push_back(
                connect(bar, &QScrollBar::actionTriggered, this, &FeedbackView::stopRevealing));
        }
    // Needed at once too: if the range does not change, no signal would bring the line into view.
    revealError();
}

// Ends the automatic scrolling by cutting just the connections that followError() made. With none
// left it does nothing, so each edit can call it freely.
void FeedbackView::stopRevealing() {
    for (const QMetaObject::Connection &c : revealing_)
        disconnect(c);
    revealing_.clear();
}

void FeedbackView::revealError() {
    if (!errorLine_->isVisible())
        return;
    const int margin = tracker_ ? tracker_->appearance().px(12) : 12;
    for (QWidget *w = errorLine_->parentWidget(); w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            // The error line comes second so that it wins: in a viewport too low for both, the
            // later call decides what stays visible. The margin is vertical only.
            scroll->ensureWidgetVisible(send_, 0, margin);
            scroll->ensureWidgetVisible(errorLine_, 0, margin);
        }
}

// The free function resets state_, and refresh() carries the result to the fields and to the
// choice between form and confirmation.
void FeedbackView::sendAnother() {
    stopRevealing();
    hqxfeedbackkit::sendAnother(state_);
    refresh();
}

// The signal goes out in both modes, but only a standalone view closes its dialog. An embedded
// form may sit in a larger dialog of the host, which must stay open; there the listener decides.
void FeedbackView::dismiss() {
    emit dismissRequested();
    if (auto *dialog = qobject_cast<QDialog *>(window()); dialog && !embedded_)
        dialog->reject();
}

// The fields are filled at the first show rather than in the constructor, so they follow the
// configuration installed by then. didInitFields guards this: once it is set, hiding and showing
// the view again keeps what the user has entered.
void FeedbackView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!state_.didInitFields && store_) {
        firstAppearance(state_, initialCategory_, store_->configuration());
        refresh();
    }
}

// An embedded view paints nothing and lets the host's background through. Standalone, the whole
// rectangle has to be filled, because with WA_OpaquePaintEvent Qt does not clear it beforehand.
void FeedbackView::paintEvent(QPaintEvent *) {
    if (embedded_ || !tracker_)
        return;
    QPainter p(this);
    p.fillRect(rect(), tracker_->appearance().background);
}

} // namespace hqxfeedbackkit
