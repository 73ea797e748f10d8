/*
 * Declares a strip of fixed height that keeps its hint in step with the store's phase and paints
 * its own background; it holds the store through a QPointer, without owning it.
 */
#pragma once
// The line of key hints under the study pad.

#include <QPointer>

#include "HQXThemeKit/ThemedSurfaces.h"
#include "Study/StudyStore.h"
#include "Study/Views/Pad/StudyLabels.h"

namespace studyviews {

class StudyFooter : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    explicit StudyFooter(study::StudyStore *store, QWidget *parent = nullptr);
    QString hint() const { return m_hint->text(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    void sync();
    QPointer<study::StudyStore> m_store;
    TokenLabel *m_hint;
};

} // namespace studyviews
