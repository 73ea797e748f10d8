#pragma once
// The sentence being typed, word by word with each word's part of speech, meaning and IPA
// (mastery stages 1 to 3), only the typed words beside the one being typed (stage 4), or a
// plain typed line over a rule (stage 5). Each word is one painted column in a FlowLayout; a key
// press repaints only the columns whose content changed.

#include <vector>

#include "Features/Study/WordGlossModel.h"
#include "HQXThemeKit/ThemedSurfaces.h"

namespace designsystem {
class FlowLayout;
}

namespace studyscreen {

QColor tokenColor(const hqxthemekit::AppThemeDefinition &theme, TokenColor c);
inline QColor tokenColor(const hqxthemekit::AppThemeDefinition &theme, Token t) {
    return tokenColor(theme, TokenColor{t, 1});
}

// One word with its notes and, in the flow, the gap after it.
class GlossColumnView : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    GlossColumnView(GlossColumn column, double fontSize, bool compact, QWidget *parent = nullptr);
    // True when the column's size changed.
    bool setColumn(const GlossColumn &column);
    const GlossColumn &column() const { return m_column; }
    QFont wordFont() const { return m_word; }
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    void measure();

    GlossColumn m_column;
    double m_fontSize;
    bool m_compact;
    QFont m_badge, m_meaning, m_word, m_glyph, m_ipa;
    QSize m_size;
    int m_wordWidth = 0;
};

class WordGlossTypingView : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    explicit WordGlossTypingView(double fontSize, bool compact = false, QWidget *parent = nullptr);
    void setInput(const WordGlossInput &input);
    const WordGlossModel &model() const { return m_model; }
    // The column views in order (flow and tree).
    const std::vector<GlossColumnView *> &columns() const { return m_columns; }
    // Where the learner types now, in this view: the column being typed, else the whole view.
    QRect typingRect() const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void themeChanged() override;

private:
    void rebuild();
    void placeFlow();
    QMargins flowPadding() const;

    double m_fontSize;
    bool m_compact;
    WordGlossModel m_model;
    bool m_built = false;
    QWidget *m_body = nullptr;
    designsystem::FlowLayout *m_flow = nullptr;
    std::vector<GlossColumnView *> m_columns;
};

} // namespace studyscreen
