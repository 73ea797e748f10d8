/*
 * Shows how much study data is saved and where it lies, and lets the learner wipe it after a
 * confirmation. refresh() reads the figures from the coordinator when the tab is built and again
 * whenever its save or account changes, so the wipe handler updates no label itself. PathLabel
 * keeps the full path apart from the shortened text it displays.
 */
#include "Features/Settings/DataTab.h"

#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/ThemedText.h"
#include "Features/Settings/SettingsModels.h"
#include "HQXThemeKit/ThemeStyle.h"
#include "Localization/Localization.h"

namespace settings {

PathLabel::PathLabel(const QString &path, QWidget *parent)
    : designsystem::ThemedLabel(
          path,
          {13, QFont::Normal, hqxthemekit::ThemeFontRole::body, designsystem::Token::textSecondary},
          parent),
      path_(path) {
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The tooltip and the accessible name keep the full path, even when the visible text is
    // shortened.
    setToolTip(path);
    setAccessibleName(path);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Measured from path_, not from the visible text. A hint taken from shortened text would shrink
// with it, and the label would not ask for its full width again.
QSize PathLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(path_) + 2 + m.left() + m.right(),
            QLabel::sizeHint().height()};
}

QSize PathLabel::minimumSizeHint() const {
    // Room for the file's name and a little of its folder.
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("…/vocab.sqlite")) * 3 / 2;
    // A short path asks for no more than its own width, so the minimum width never exceeds the
    // hint.
    return {std::min(sizeHint().width(), least), QLabel::minimumSizeHint().height()};
}

void PathLabel::resizeEvent(QResizeEvent *event) {
    designsystem::ThemedLabel::resizeEvent(event);
    elide();
}

void PathLabel::changeEvent(QEvent *event) {
    designsystem::ThemedLabel::changeEvent(event);
    // A new font changes the text's width without always resizing the label, so the fit is checked
    // here too.
    if (event->type() == QEvent::FontChange)
        elide();
}

void PathLabel::elide() {
    // Cutting in the middle keeps both the start of the path and the file's name.
    const QString shown = fontMetrics().elidedText(path_, Qt::ElideMiddle, contentsRect().width());
    // Setting a label's text can ask for a new layout, so unchanged text is not set again during a
    // resize.
    if (shown != text())
        setText(shown);
}

namespace {

bool askWipe(QWidget *parent) {
    QMessageBox box(QMessageBox::Warning, ltr("Xoá tiến độ trên máy này?"), QString(),
                    QMessageBox::NoButton, parent);
    box.setText(ltr("Xoá tiến độ trên máy này?"));
    QPushButton *wipe = box.addButton(ltr("Xoá"), QMessageBox::DestructiveRole);
    box.addButton(ltr("Huỷ"), QMessageBox::RejectRole);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    // exec() blocks until the box closes. Only the wipe button gives true; Esc counts as the
    // reject button and gives false.
    return box.clickedButton() == wipe;
}
} // namespace

DataTab::DataTab(const SettingsContext &context, QWidget *parent)
    : Form(parent), context_(context), confirm_(askWipe),
      wipe_(new QPushButton(ltr("Xoá tiến độ trên máy này…"))) {
    section();
    // Both values start empty and are filled by refresh().
    attempts_ = value(ltr("Lượt học đã lưu"), QString());
    memories_ = value(ltr("Từ và cụm có chỉ số nhớ"), QString());
    path_ = new PathLabel(storePathText(context_.app->dataDir(), QDir::homePath()));
    row(ltr("Dữ liệu trên máy"), path_);
    hqxthemekit::ThemeStyle::markDestructive(wipe_);
    buttons({wipe_});
    caption_ = caption(QString());
    connect(wipe_, &QPushButton::clicked, this, [this] {
        if (confirm_(this))
            context_.app->resetLocal();
    });
    connect(context_.app.get(), &app::AppCoordinator::saveChanged, this, &DataTab::refresh);
    connect(context_.app.get(), &app::AppCoordinator::accountChanged, this, &DataTab::refresh);
    // Comes last because refresh() writes to labels created above.
    refresh();
}

void DataTab::refresh() {
    const apptypes::Progress &p = context_.app->save().progress;
    attempts_->setText(QString::number(p.history.size()));
    memories_->setText(QString::number(p.memory.size()));
    // The caption's wording depends on whether an account is present, which is why accountChanged
    // also leads here.
    caption_->setText(wipeCaption(context_.app->account().has_value()));
}

} // namespace settings
