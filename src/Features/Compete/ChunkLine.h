#pragma once
// The chunk being typed in a race, one text that wraps with centred lines: typed characters in
// the text colour (mistyped ones in warning), the expected one on an accent background (danger
// after a wrong key), the rest in the secondary colour. Painted from `chunkCells`.

#include "Features/Compete/RaceViewModels.h"
#include "HQXThemeKit/ThemedSurfaces.h"

namespace features::compete {

class ChunkLine : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    ChunkLine(double size, QWidget *parent = nullptr);
    void setCells(std::vector<ChunkCell> cells);
    const std::vector<ChunkCell> &cells() const { return cells_; }
    // The line that holds the character to type next (the last line once all is typed), across
    // the width; empty with no text.
    QRect cursorLine() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    QFont font() const;
    double size_;
    std::vector<ChunkCell> cells_;
};

} // namespace features::compete
