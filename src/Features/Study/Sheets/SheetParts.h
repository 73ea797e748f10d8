#pragma once
// Small parts the lesson sheets share: their text styles in plain points, labels, check boxes,
// pickers filled from option labels, buttons, dividers and the grouped form.

#include <optional>
#include <string>
#include <vector>

#include <QPushButton>
#include <QString>
#include <QWidget>

#include "DesignSystem/Divider.h"
#include "DesignSystem/ThemedText.h"
#include "DesignSystem/ViewHelpers.h"
#include "HQXThemeKit/ThemedSurfaces.h"

class QCheckBox;
class QComboBox;
class QGridLayout;

namespace hqxthemekit {
class Segmented;
}

namespace studysheets {

using designsystem::qs;

// The text styles of the sheets.
enum class TextRole { title2, title3, headline, body, callout, calloutBold, caption, captionBold };
designsystem::TextStyle textStyle(TextRole role,
                                  designsystem::Token color = designsystem::Token::text);
designsystem::ThemedLabel *label(const std::string &text, TextRole role,
                                 designsystem::Token color = designsystem::Token::text,
                                 QWidget *parent = nullptr);
// A text with an icon of the icon table before it.
designsystem::IconLabel *iconLabel(const std::string &icon, const std::string &text, TextRole role,
                                   designsystem::Token color = designsystem::Token::text,
                                   QWidget *parent = nullptr);

// A check box whose own text is hidden; `name` is read out to assistive technology.
QCheckBox *toggle(const std::string &name, QWidget *parent = nullptr);
// Shows the options and the selection (none: no option shown as chosen) without emitting.
void showOptions(QComboBox *box, const std::vector<std::string> &labels,
                 std::optional<int> selected);
void showOptions(hqxthemekit::Segmented *picker, const std::vector<std::string> &labels,
                 std::optional<int> selected);

// The sheets' buttons: the prominent one in the accent colour, the others standard. None takes
// Return unless made the default.
QPushButton *button(const std::string &title, bool prominent = false, QWidget *parent = nullptr);

// The grouped form: a card of rows, a label on the left and its control on the right, with a
// divider between rows.
class FormCard : public hqxthemekit::ThemedCard {
    Q_OBJECT

public:
    explicit FormCard(QWidget *parent = nullptr);
    // Returns the row's widget, to show or hide it as a whole.
    QWidget *addRow(const std::string &label, QWidget *control);
    // A row of its own across the card (an explanation).
    QWidget *addLine(QWidget *content);
    // Hides the dividers above hidden rows and above the first visible one.
    void relayout();

protected:
    void themeChanged() override;

private:
    QWidget *append(QWidget *row);

    std::vector<std::pair<designsystem::Divider *, QWidget *>> rows_;
};

} // namespace studysheets
