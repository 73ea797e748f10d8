// The feedback form: its rules as plain values, and the whole road of a report through the real
// store to the local feedback service.
#include "HQXFeedbackKit/FeedbackAttachmentSection.h"
#include "HQXFeedbackKit/FeedbackFormModel.h"
#include "HQXFeedbackKit/FeedbackView.h"
#include "Platform/ImageFileChooser.h"

#include "FeedbackViewFixture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

using namespace hqxfeedbackkit;
using feedbacktests::FeedbackViewFixture;

namespace {

TEST(FeedbackFormModelTest, SendNeedsAVisibleCharacter) {
    // Spaces, tabs and line breaks alone do not count as a message, while " x " does because one
    // visible character is enough.
    const std::pair<QString, bool> cases[] = {
        {"", false}, {"   \n\t \n", false}, {" x ", true}, {"Lỗi âm thanh", true}};
    for (const auto &[message, can] : cases) {
        SCOPED_TRACE(message.toStdString());
        EXPECT_EQ(canSubmit(message), can);
        FeedbackFormState state;
        state.message = message;
        const auto m = makeFeedbackFormViewModel(state, std::nullopt, false, false, {});
        EXPECT_EQ(m.sendEnabled, can);
        EXPECT_EQ(m.sendDimmed, !can);
    }
}

TEST(FeedbackFormModelTest, StarsToggleAndShowTheirValue) {
    FeedbackFormState state;
    // Pressing star 3 on an empty rating gives 3; pressing the same star again gives 0. That
    // second press is the way back to no rating.
    state.rating = pressStar(state.rating, 3);
    auto m = makeFeedbackFormViewModel(state, std::nullopt, false, false, {});
    EXPECT_EQ(m.filledStars, 3);
    EXPECT_EQ(m.ratingValue, QString("3/5"));
    state.rating = pressStar(state.rating, 3);
    m = makeFeedbackFormViewModel(state, std::nullopt, false, false, {});
    EXPECT_EQ(m.filledStars, 0);
    // No rating shows no value at all instead of "0/5".
    EXPECT_FALSE(m.ratingValue);
}

TEST(FeedbackFormModelTest, FirstAppearanceWithoutConfiguration) {
    struct Case {
        const char *name;
        std::optional<QString> initial;
        QString selected;
    };
    const Case cases[] = {
        {"the first built-in category", std::nullopt, "bug"},
        {"an initial category", QString("content"), "content"},
        {"an unknown initial category is kept", QString("nope"), "nope"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeedbackFormState state;
        // Without a configuration or an initial category the first built-in one, "bug", is taken.
        // A given id is not checked against the list, so "nope" stays selected with no chip to
        // match.
        firstAppearance(state, c.initial, std::nullopt);
        EXPECT_EQ(state.selectedCategory, c.selected);
        EXPECT_TRUE(state.didInitFields);
        // Runs once.
        state.selectedCategory = "other";
        // The first call set didInitFields, which makes this one leave "other" alone. Without that
        // guard, showing the form again would undo what the user picked.
        firstAppearance(state, c.initial, std::nullopt);
        EXPECT_EQ(state.selectedCategory, "other");
        const auto m = makeFeedbackFormViewModel(state, std::nullopt, false, true, {});
        EXPECT_EQ(m.chips.size(), FeedbackCategoryOption::defaults().size());
        EXPECT_FALSE(m.canCaptureScreen);
        EXPECT_FALSE(m.previewVisible);
        EXPECT_FALSE(m.doneVisible);
        // The limit of two holds without a configuration as well, and the heading states it.
        EXPECT_EQ(m.attachmentHeading, "Ảnh minh hoạ (tuỳ chọn, tối đa 2 ảnh)");
    }
}

TEST(FeedbackFormModelTest, SendAnotherKeepsTheChoices) {
    // The fields are filled first so that a field which is kept can be told from one which is
    // emptied.
    FeedbackFormState state;
    state.selectedCategory = "feature";
    state.rating = 4;
    state.message = "Thêm chế độ tối";
    state.contactEmail = "a@b.vn";
    state.includeDiagnostics = false;
    state.showDiagnosticsPreview = true;
    state.attachments.push_back({QUuid::createUuid(), "image/jpeg", "x", "a.png"});
    state.receipt = FeedbackReceipt{"fb-1", "received", 1, 0};
    // What belongs to one report goes: message, rating, pictures and receipt. What describes the
    // sender or their preferences stays, so a second report needs no retyping.
    sendAnother(state);
    EXPECT_EQ(state.selectedCategory, "feature");
    EXPECT_EQ(state.contactEmail, "a@b.vn");
    EXPECT_FALSE(state.includeDiagnostics);
    EXPECT_TRUE(state.showDiagnosticsPreview);
    EXPECT_TRUE(state.message.isEmpty());
    EXPECT_EQ(state.rating, 0);
    EXPECT_TRUE(state.attachments.empty());
    EXPECT_FALSE(state.receipt);
    // A state in which no category was ever selected is sent as "other", so the service gets a
    // category in that case too.
    EXPECT_EQ(sentCategory(FeedbackFormState{}), "other");
}

class FeedbackFormTest : public FeedbackViewFixture {};

TEST_F(FeedbackFormTest, ConfiguredFormFillsContactAndMergesPreviewContext) {
    user = FeedbackUserContext{"u-1", "hoa@example.vn", "Hoa"};
    // No attachments allowed and no categories offered: the form must cope with both being empty.
    configure(0, {});
    FeedbackFormState state;
    // The contact address is copied from the user here, at the first appearance, and becomes
    // ordinary editable state.
    firstAppearance(state, std::nullopt, store->configuration());
    EXPECT_EQ(state.selectedCategory, "bug"); // an empty list
    EXPECT_EQ(state.contactEmail, "hoa@example.vn");

    const auto m = makeFeedbackFormViewModel(state, store->configuration(), false, false,
                                             {{"theme", "dark"}, {"lesson", "U1"}});
    EXPECT_TRUE(m.chips.empty());
    EXPECT_EQ(m.attachmentHeading, "Ảnh minh hoạ (tuỳ chọn, tối đa 0 ảnh)");
    ASSERT_TRUE(m.previewVisible);
    // Rows are matched by value, so if the host's value survived beside the extra one under the
    // same key, the check for "classic" would find it.
    auto has = [&](const QString &value) {
        return std::any_of(m.previewRows.begin(), m.previewRows.end(),
                           [&](const auto &row) { return row.second == value; });
    };
    EXPECT_TRUE(has("dark")) << "extra context wins over the host's";
    EXPECT_FALSE(has("classic"));
    EXPECT_TRUE(has("U1"));

    // Refusing diagnostics takes the preview away with it, since there is then nothing to preview.
    state.includeDiagnostics = false;
    EXPECT_FALSE(
        makeFeedbackFormViewModel(state, store->configuration(), false, false, {}).previewVisible);
}

TEST_F(FeedbackFormTest, ChipsAreNeverCutShort) {
    configure(2, {{"bug", "Báo lỗi", "Bug report", "ladybug"},
                  {"content", "Nội dung & Phát âm", "Content & Audio", "book.closed"},
                  {"feature", "Đề xuất tính năng", "Feature idea", "lightbulb"},
                  {"other", "Khác", "Other", "ellipsis.bubble"}});
    // A smaller scale makes the 130-point columns narrower than the longer names.
    FeedbackAppearance small = FeedbackAppearance::defaultAppearance();
    small.scale = 0.9;
    // Several widths are tried because a single one might happen to leave the chips enough room.
    for (const int width : {420, 520, 620, 900}) {
        SCOPED_TRACE(width);
        // A new frame for each width, so no layout carries over from the last. The form is its
        // child and goes with it.
        QWidget frame;
        FeedbackAppearanceContext context;
        context.setAppearance(small);
        context.attach(&frame);
        auto *form = new FeedbackView(store.get(), std::nullopt, {}, true, &frame);
        frame.resize(width, 900);
        form->resize(width, 900);
        frame.show();
        // The layout work is posted as events; before they run, the chips do not have their final
        // widths.
        QCoreApplication::processEvents();
        const auto chips =
            form->findChildren<FeedbackButton *>(QRegularExpression(QStringLiteral("^Chip_")));
        // The count is asserted first because with no chips found the loop below would pass
        // without checking anything.
        ASSERT_EQ(chips.size(), 4);
        for (FeedbackButton *chip : chips) {
            SCOPED_TRACE(chip->text().toStdString());
            // The size hint is the room the whole chip asks for, so a narrower chip would cut its
            // name short.
            EXPECT_GE(chip->width(), chip->sizeHint().width());
        }
    }
}

TEST_F(FeedbackFormTest, SendsStarsPictureAndScreenshotThenSendsAnother) {
    configure();
    // Set after configure: the form asks for the user when it opens, so the sheet below still gets
    // this address.
    user = FeedbackUserContext{"u-9", "lan@example.vn", "Lan"};

    // The main window a screenshot must show: plain red, 640 × 400.
    QMainWindow main;
    auto *face = new QWidget;
    // Without this a plain widget does not fill itself with its own palette colour, and the
    // screenshot would not be red.
    face->setAutoFillBackground(true);
    QPalette red = face->palette();
    red.setColor(QPalette::Window, Qt::red);
    face->setPalette(red);
    main.setCentralWidget(face);
    main.resize(640, 400);
    main.show();

    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString png = tmp.filePath("anh-loi.png");
    ASSERT_TRUE(picture.save(png));
    // Hands over the blue picture with no dialog. It is a local object, so it is uninstalled once
    // the pictures have been chosen.
    platform::FixedImageFileChooser chooser(png);
    platform::ImageFileChooser::setCurrent(&chooser);

    QDialog *sheet = FeedbackView::presentSheet(&main, store.get());
    // open() returns at once, where exec() would block and the steps below would never run.
    sheet->open();
    QCoreApplication::processEvents();
    auto *form = sheet->findChild<FeedbackView *>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->state().contactEmail, "lan@example.vn");
    EXPECT_EQ(form->state().selectedCategory, "bug");

    click(find<FeedbackButton>(sheet, "Chip_feature"));
    click(find<FeedbackButton>(sheet, "Star3"));
    // A category and a rating are not enough to send; the message is still empty.
    EXPECT_FALSE(find<FeedbackButton>(sheet, "SendButton")->isEnabled());
    auto *editor = find<QPlainTextEdit>(sheet, "MessageEditor");
    editor->setFocus();
    // Real key events go through the editor, which tests the path from typing to the form's state
    // that setMessage would skip.
    QTest::keyClicks(editor, "Please add a dark mode");
    click(find<FeedbackButton>(sheet, "ChooseImageButton"));
    // The chosen file is decoded on a worker thread and joins when done.
    ASSERT_TRUE(testsupport::waitUntil([&] { return form->state().attachments.size() == 1; }));
    // Unlike the file, the capture has joined by the time the click returns, so no wait is needed.
    click(find<FeedbackButton>(sheet, "CaptureScreenButton"));
    ASSERT_EQ(form->state().attachments.size(), 2u);
    // Full: both buttons off.
    EXPECT_FALSE(find<FeedbackButton>(sheet, "ChooseImageButton")->isEnabled());
    EXPECT_FALSE(find<FeedbackButton>(sheet, "CaptureScreenButton")->isEnabled());
    // Attachments keep the order in which they were added: the file first, the screenshot second.
    EXPECT_EQ(form->state().attachments[0].filename, "anh-loi.png");
    EXPECT_EQ(form->state().attachments[0].mimeType, "image/jpeg");
    const QImage shot = QImage::fromData(form->state().attachments[1].data);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(640, 400)) << "the main window, not the sheet";
    // The middle pixel should be pure red, 255 and 0, but the picture is compressed with loss, so
    // it is held to bounds instead of exact values.
    EXPECT_GT(qRed(shot.pixel(320, 200)), 200);
    EXPECT_LT(qGreen(shot.pixel(320, 200)), 60);

    click(find<FeedbackButton>(sheet, "SendButton"));
    // The receipt arrives with the service's answer, so having it means the report has been stored
    // and can be inspected.
    ASSERT_TRUE(testsupport::waitUntil([&] { return form->state().receipt.has_value(); }));
    platform::ImageFileChooser::setCurrent(nullptr);

    // Read from the service's side, which shows what was really sent. The contact was never typed;
    // it came from the user when the sheet opened.
    ASSERT_EQ(feedback.feedbackItems().size(), 1u);
    const auto &item = feedback.feedbackItems().front();
    EXPECT_EQ(item.value("category", ""), "feature");
    EXPECT_EQ(item.value("rating", 0), 3);
    EXPECT_EQ(item.value("message", ""), "Please add a dark mode");
    EXPECT_EQ(item.value("contact_email", ""), "lan@example.vn");
    auto *confirmation = find<FeedbackCard>(sheet, "ConfirmationCard");
    EXPECT_TRUE(confirmation->isVisible());
    EXPECT_EQ(find<FeedbackText>(sheet, "ReceiptLine")->text(), "ID: " + form->state().receipt->id);
    EXPECT_TRUE(find<FeedbackButton>(sheet, "DoneButton")->isVisible());

    // "Send another": category, contact and diagnostics choice stay; the rest starts empty.
    find<QCheckBox>(sheet, "DiagnosticsToggle")->setChecked(false);
    // Diagnostics were switched off just before, so the unchecked box below is a choice that was
    // kept and not a default.
    click(find<FeedbackButton>(sheet, "SendAnotherButton"));
    EXPECT_FALSE(confirmation->isVisible());
    EXPECT_EQ(form->state().selectedCategory, "feature");
    EXPECT_EQ(find<QLineEdit>(sheet, "ContactField")->text(), "lan@example.vn");
    EXPECT_FALSE(find<QCheckBox>(sheet, "DiagnosticsToggle")->isChecked());
    EXPECT_TRUE(editor->toPlainText().isEmpty());
    EXPECT_EQ(form->state().rating, 0);
    EXPECT_TRUE(form->state().attachments.empty());
    sheet->close();
}

TEST_F(FeedbackFormTest, AFailedSendKeepsEverythingAndTheNextPressClearsTheError) {
    configure();
    // The forced answer applies to this path until clearForced, so the first send fails and the
    // second can succeed.
    feedback.force("v1/feedback", 429, R"({"error":"rate_limited"})");
    FeedbackView form(store.get(), std::nullopt, {}, true);
    form.show();
    form.pressStar(2);
    form.setMessage("Âm thanh bị rè");
    form.setContactEmail("x@y.vn");
    form.submit();
    // The refusal comes back through the event loop, so the error text appears some time after
    // submit returns.
    ASSERT_TRUE(testsupport::waitUntil([&] { return form.state().errorText.has_value(); }));
    EXPECT_TRUE(find<QWidget>(&form, "ErrorLine")->isVisible());
    // The rating, message and missing receipt show that a failure leaves the form ready for
    // another try with nothing to retype.
    EXPECT_EQ(form.state().rating, 2);
    EXPECT_EQ(form.state().message, "Âm thanh bị rè");
    EXPECT_FALSE(form.state().receipt);

    feedback.clearForced();
    form.submit();
    // No event has run since submit, so the old error is removed by the press itself and not by
    // the new answer. A stale error would otherwise stand beside a send in progress.
    EXPECT_FALSE(form.state().errorText) << "cleared before the service answers";
    ASSERT_TRUE(testsupport::waitUntil([&] { return form.state().receipt.has_value(); }));
    EXPECT_FALSE(find<FeedbackButton>(&form, "DoneButton")->isVisible()) << "embedded";
}

// The learner scrolls down to "Gửi phản hồi" and presses it; the service refuses the report, or
// no service is set. The reason and the whole button under it stand in view, at every interface
// size, though the pressed button gave its focus away while the send ran and the longer reason
// wraps to more lines one layout pass after it appears.
TEST_F(FeedbackFormTest, AFailedSendShowsItsReasonInView) {
    // With serviceSet false the store is given the unset address, so the send fails without a
    // service to refuse it.
    struct Case {
        double scale;
        bool serviceSet;
    };
    // The larger scales make the texts taller and the reason wrap to more lines, which is where
    // the button is most easily pushed out of view.
    for (const Case c : {Case{1.0, true}, Case{1.0, false}, Case{1.35, false}, Case{1.5, false}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", service " << c.serviceSet);
        base = c.serviceSet ? QUrl() : QUrl(FeedbackConfiguration::unsetURL);
        configure();
        feedback.force("v1/feedback", 429, R"({"error":"rate_limited"})");
        QMainWindow main;
        FeedbackAppearanceContext context;
        FeedbackAppearance look = FeedbackAppearance::defaultAppearance();
        look.scale = c.scale;
        context.setAppearance(look);
        // Attached before the sheet is made, so the sheet inherits this scale from its owner and
        // is laid out with it from the start.
        context.attach(&main);
        main.resize(1200, 760);
        main.show();
        QDialog *sheet = FeedbackView::presentSheet(&main, store.get());
        sheet->open();
        sheet->activateWindow();
        // Keyboard focus works in the active window alone, and this case depends on the pressed
        // button holding focus and then losing it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        auto *form = sheet->findChild<FeedbackView *>();
        ASSERT_NE(form, nullptr);
        form->setMessage("Không gửi được");
        // The scroll range is not final until the layouts have settled, so scrolling earlier could
        // stop short of the button.
        testsupport::settleLayouts();
        auto *scroll = sheet->findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        auto *send = find<FeedbackButton>(sheet, "SendButton");
        scroll->ensureWidgetVisible(send);
        // If the whole form fitted, the error and the button would be in view with no scrolling
        // and the test would prove nothing.
        ASSERT_GT(scroll->verticalScrollBar()->value(), 0) << "the sheet is taller than its window";
        click(send);
        // Without a service the send may fail before the click returns.
        if (c.serviceSet) {
            // The local service's answer needs the event loop, so the send must still be under way
            // here.
            EXPECT_TRUE(store->isSubmitting());
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return form->state().errorText.has_value(); }));
        // The reason is laid out again after it appears, and the form has to follow, so positions
        // are read once that is done.
        testsupport::settleLayouts();
        auto *error = find<QWidget>(sheet, "ErrorLine");
        ASSERT_TRUE(error->isVisible());
        // The cast gives both entries the same pointer type, which the braced list needs.
        for (QWidget *w : {error, static_cast<QWidget *>(send)}) {
            // Measured in viewport coordinates, where a widget scrolled off the top has a negative
            // y. The whole rectangle must fit inside, so a button showing its upper half alone
            // fails.
            const QRect shown(w->mapTo(scroll->viewport(), QPoint()), w->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
                << w->objectName().toStdString() << " at " << shown.top() << ".." << shown.bottom()
                << " of a viewport " << scroll->viewport()->height() << " high";
        }
        // Once the learner scrolls, the form stays where they put it, though its range changes.
        scroll->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        // triggerAction counts as a scroll by the user, which plain setValue would not signal.
        // Making the sheet 40 pixels shorter then changes the scroll range, and the form must stay
        // at 0 instead of jumping back to the error.
        sheet->resize(sheet->width(), sheet->height() - 40);
        testsupport::settleLayouts();
        EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
        sheet->close();
    }
}

TEST_F(FeedbackFormTest, ClosingDuringASendTouchesNoWidget) {
    configure();
    // Made on the heap with no parent so that it can be deleted while the send is running.
    auto *form = new FeedbackView(store.get(), std::nullopt, {}, true);
    form->show();
    form->setMessage("Gửi rồi đóng");
    form->submit();
    // Confirms that the form really is deleted in the middle of a send; after a finished one the
    // test would mean nothing.
    EXPECT_TRUE(store->isSubmitting());
    // The store carries the send, so it goes on without the form. An answer still delivered to the
    // deleted form would touch freed memory and most likely crash in the wait below.
    delete form;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !store->isSubmitting(); }));
    // Closing the form does not cancel the report: it reaches the service exactly once.
    EXPECT_EQ(feedback.feedbackItems().size(), 1u);
}

} // namespace
