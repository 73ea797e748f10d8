// The skill page beside the sidebar in the default window, at every interface size: what the
// learner sees of it is whole. With QW_SCREENSHOTS set to a folder, the pages are also drawn there
// in light and dark, to be looked at.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/ControlSize.h"
#include "DesignSystem/FirstFit.h"
#include "Features/SkillPage/SkillPage.h"
#include "Features/SkillPage/UnitRowWidget.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeStyle.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "support/InterfaceSizes.h"
#include "support/WholeOnScreen.h"

namespace {

using apptypes::Skill;
using skillpage::SkillPage;
using skillpage::UnitRowWidget;
using testsupport::insideParents;
using testsupport::wholeText;

// The main window's page area: the sidebar (240 points and its rule) on the left, the page
// beside it.
struct SkillPageSizes : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    std::shared_ptr<app::AppCoordinator> app;
    std::unique_ptr<QWidget> window;
    QWidget *sidebar = nullptr;
    SkillPage *page = nullptr;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        hqxthemekit::ThemeStyle::apply(hqxthemekit::AppThemeDefinition::classicFallback());
        designsystem::ControlSizeStyle::install();
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        QDir().mkpath(dir.filePath("data"));
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = defaults.get();
        o.clock = [] { return 1'700'000'000'000.0; };
        app = app::AppCoordinator::create(o);
    }

    void TearDown() override {
        window.reset();
        app.reset();
    }

    void open(Skill skill) {
        window = std::make_unique<QWidget>();
        auto *row = new QHBoxLayout(window.get());
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        sidebar = new QWidget;
        row->addWidget(sidebar);
        page = new SkillPage(app, skill, nullptr);
        row->addWidget(page, 1);
        window->show();
    }

    // Every size in the default window, the sidebar following the scale as the window's does.
    template <typename Check> void atEverySize(Check check) {
        testsupport::atEveryInterfaceSize(window.get(), [&](double k) {
            sidebar->setFixedWidth(qRound(240 * k) + 1);
            testsupport::settleLayouts();
            check(k);
        });
    }

    // Every phrase of the page's units seen once and due for review now.
    void makeEveryPhraseDue(Skill skill) {
        std::vector<std::string> refs;
        for (const UnitRowWidget *row : page->view()->rowWidgets())
            for (const std::string &ref : app->unitRefs(row->row().unitID, skill))
                refs.push_back(ref);
        app->update([&](apptypes::SaveData &s) {
            for (const std::string &ref : refs) {
                auto &stat = s.progress.memory[ref];
                stat.n = 1;
                stat.m = 1;
                stat.nextAt = 0;
            }
        });
    }

    QWidget *viewport() const { return page->view()->scrollArea()->viewport(); }
    QWidget *content() const { return page->view()->scrollArea()->widget(); }

    template <typename T> std::vector<T *> shown(const char *name = nullptr) const {
        std::vector<T *> out;
        for (T *w : page->findChildren<T *>(name ? QString(name) : QString()))
            if (w->isVisible())
                out.push_back(w);
        return out;
    }
};

// The parts of a painted unit row that are present.
std::vector<QRectF> presentParts(const skillpage::RowGeometry &g) {
    std::vector<QRectF> parts = {g.status, g.title, g.progress, g.more,
                                 g.fruit,  g.best,  g.nextIcon, g.nextText};
    parts.insert(parts.end(), g.plants.begin(), g.plants.end());
    std::erase_if(parts, [](const QRectF &r) { return r.isEmpty(); });
    return parts;
}

// The width of a unit row's whole title.
double titleWidth(const UnitRowWidget *row) {
    const QFont font = hqxthemekit::ThemeContext::of(row)->sz(15, QFont::Normal, std::nullopt,
                                                              hqxthemekit::ThemeFontRole::body);
    return std::ceil(
        QFontMetricsF(font).horizontalAdvance(QString::fromStdString(row->row().title)));
}

const Skill kSkills[] = {Skill::vocab,     Skill::grammar,  Skill::writing, Skill::reading,
                         Skill::listening, Skill::speaking, Skill::prompt};

// At every size each label shows its whole text, and every control lies inside the page's
// column, its card and the viewport (nothing of it clipped), reached by the page's scroll: on a
// fresh profile, and with phrases due for review (the review button and card).
TEST_F(SkillPageSizes, EveryTextAndControlIsWholeAtEverySize) {
    for (Skill skill : kSkills) {
        SCOPED_TRACE(std::string(skill.rawValue()));
        open(skill);
        for (bool reviews : {false, true}) {
            SCOPED_TRACE(reviews ? "with phrases due" : "fresh");
            if (reviews) {
                makeEveryPhraseDue(skill);
                page->refresh();
            }
            atEverySize([&](double) {
                ASSERT_EQ(content()->width(), viewport()->width()) << "nothing scrolls sideways";
                for (QLabel *l : shown<QLabel>())
                    EXPECT_TRUE(wholeText(l));
                for (QWidget *control : shown<QAbstractButton>())
                    EXPECT_TRUE(insideParents(control, content()));
                for (QWidget *control : shown<QComboBox>())
                    EXPECT_TRUE(insideParents(control, content()));
                for (QWidget *control : shown<hqxthemekit::Segmented>()) {
                    EXPECT_TRUE(insideParents(control, content()));
                    EXPECT_GE(control->width(), control->sizeHint().width())
                        << "every segment shows whole";
                }
                for (UnitRowWidget *row : shown<UnitRowWidget>()) {
                    const skillpage::RowGeometry g = row->parts();
                    EXPECT_GE(g.title.width(), titleWidth(row)) << row->row().title;
                    for (const QRectF &part : presentParts(g))
                        EXPECT_TRUE(QRectF(row->rect()).contains(part)) << row->row().title;
                }
            });
        }
        if (skill != Skill::speaking) {
            EXPECT_NE(page->findChild<QWidget *>("reviewDueButton"), nullptr)
                << "the review card was checked";
        }
    }
}

// The difficulty control is the row of the name and the segments while it fits the card, else
// the name beside the "hint-menu" picker, which shows the choice whole and sets it.
TEST_F(SkillPageSizes, TheDifficultyControlTakesTheFirstArrangementThatFits) {
    app->update([](apptypes::SaveData &s) { s.prefs.adaptiveHint = true; });
    for (Skill skill : {Skill::grammar, Skill::prompt, Skill::writing, Skill::listening}) {
        SCOPED_TRACE(std::string(skill.rawValue()));
        open(skill);
        atEverySize([&](double k) {
            auto *fit = page->findChild<designsystem::FirstFit *>("difficultyControl");
            ASSERT_NE(fit, nullptr);
            QWidget *card = fit->parentWidget();
            const auto segments = shown<hqxthemekit::Segmented>("hintSegmented");
            const auto menus = shown<QComboBox>("hint-menu");
            ASSERT_EQ(segments.size() + menus.size(), 1u) << "one control at a time";
            QWidget *control = segments.empty() ? static_cast<QWidget *>(menus[0]) : segments[0];
            const QRect inCard(control->mapTo(card, QPoint()), control->size());
            EXPECT_TRUE(card->contentsRect().contains(inCard));
            if (!segments.empty()) {
                // At its ideal size: every choice whole, "Linh động" among them.
                EXPECT_GE(segments[0]->width(), segments[0]->sizeHint().width());
                EXPECT_EQ(segments[0]->selection().toInt(), -1);
            } else {
                EXPECT_EQ(menus[0]->currentText(), "Linh động");
                EXPECT_GE(menus[0]->width(), menus[0]->sizeHint().width());
                EXPECT_EQ(menus[0]->accessibleName(), "Mức độ khó");
                EXPECT_EQ(menus[0]->count(), 7);
            }
            // The row where it fits: at 100 % the segments stand beside the name.
            if (k == 1.0) {
                EXPECT_EQ(fit->currentIndex(), 0);
                EXPECT_FALSE(segments.empty());
            }
            if (k == 1.5) {
                EXPECT_EQ(fit->currentIndex(), 2);
            }
        });
        auto *menu = page->findChild<QComboBox *>("hint-menu");
        ASSERT_TRUE(menu && menu->isVisible()) << "the menu at the last size, 150 %";
        menu->activated(menu->findData(3));
        EXPECT_FALSE(app->save().prefs.adaptiveHint);
        EXPECT_EQ(app->hint(skill), 3);
        app->setDifficultyMode(-1, skill);
    }
}

// A new interface size restyles the page where it stands: the same controls, the focus on the one
// that had it, and every length of the page at the new scale.
TEST_F(SkillPageSizes, ANewSizeRestylesThePageInPlace) {
    open(Skill::writing);
    QPointer<QWidget> start, tracks, firstRow;
    atEverySize([&](double k) {
        auto *button = page->findChild<QAbstractButton *>("startButton");
        auto *picker = page->findChild<hqxthemekit::Segmented *>("trackPicker");
        ASSERT_TRUE(button && picker && !page->view()->rowWidgets().empty());
        if (!start) {
            start = button;
            tracks = picker;
            firstRow = page->view()->rowWidgets().front();
            picker->setFocus(Qt::TabFocusReason);
        }
        EXPECT_EQ(button, start.data()) << "the title row was built again";
        EXPECT_EQ(picker, tracks.data()) << "the track row was built again";
        EXPECT_EQ(page->view()->rowWidgets().front(), firstRow.data())
            << "the rows were built again";
        EXPECT_TRUE(picker->hasFocus());
        // The page's column, a lesson's rows and its progress bar at the new scale.
        QWidget *column = page->findChild<QWidget *>("head")->parentWidget();
        EXPECT_EQ(column->layout()->spacing(), qRound(20 * k));
        auto *bar = page->findChild<hqxthemekit::ThemedProgressBar *>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->width(), qRound(90 * k));
        EXPECT_EQ(picker->parentWidget()->layout()->spacing(), qRound(12 * k));
    });
}

// A row with every figure keeps its title whole: on one line where all fits, else the figures
// go under the title; no two parts overlap and none leaves the row.
TEST_F(SkillPageSizes, AUnitRowWithEveryFigureKeepsItsTitleWhole) {
    open(Skill::vocab);
    skillpage::UnitRow full;
    full.unitID = "U03-v-u2";
    full.title = "Unit 03 — Daily routines · Sinh hoạt hằng ngày";
    full.canOpen = true;
    full.next = true;
    full.statusIcon = "circle.lefthalf.filled";
    full.progressText = "12/20 cụm đã học";
    full.progressAccent = true;
    full.strip = {1, 2, 3, 4, 5, 5, 5, 5};
    full.more = "+12";
    full.fruitText = "4/20 mức 5";
    full.bestText = "42 WPM · 96%";
    atEverySize([&](double k) {
        ASSERT_FALSE(page->view()->rowWidgets().empty());
        UnitRowWidget *row = page->view()->rowWidgets().back();
        row->setRow(full);
        testsupport::settleLayouts();
        const skillpage::RowGeometry g = row->parts();
        EXPECT_GE(g.title.width(), titleWidth(row));
        const auto parts = presentParts(g);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(QRectF(row->rect()).contains(parts[i])) << "part " << i;
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(parts[i].intersects(parts[j])) << "parts " << i << " and " << j;
        }
        EXPECT_EQ(row->height(), row->heightForWidth(row->width()));
        if (k == 1.0) {
            EXPECT_FALSE(g.twoLines) << "all fits one line at 100 %";
        }
    });
}

// A new interface size restyles the page in place: the same widgets (the focused one keeps the
// focus), each where the page built at that size puts it, in the same font.
TEST_F(SkillPageSizes, ANewSizeRestylesThePageAsIfBuiltAtIt) {
    const auto openAt = [this](double scale) {
        open(Skill::vocab);
        auto *context = new hqxthemekit::ThemeContext(window.get());
        context->attach(window.get());
        window->setFixedSize(1200, 735);
        context->setUiScale(scale);
        sidebar->setFixedWidth(qRound(240 * scale) + 1);
        page->refresh();
        testsupport::settleLayouts();
        return context;
    };
    // What the page shows: the scrolled page's own height may keep room from an earlier pass.
    const auto placed = [this] {
        auto all = testsupport::placedWidgets(page->view());
        const QWidget *scrolled = page->view()->scrollArea()->widget();
        std::erase_if(all, [&](const testsupport::Placed &p) {
            return p.rect == QRect(scrolled->mapTo(page->view(), QPoint()), scrolled->size());
        });
        return all;
    };
    for (const auto &[from, to] : {std::pair{1.0, 1.5}, std::pair{1.5, 1.35}}) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        hqxthemekit::ThemeContext *context = openAt(to);
        const auto want = placed();

        context = openAt(from);
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QPointer<QWidget> start = page->view()->findChild<QWidget *>("startButton");
        ASSERT_TRUE(start);
        start->setFocus(Qt::TabFocusReason);
        context->setUiScale(to);
        sidebar->setFixedWidth(qRound(240 * to) + 1);
        testsupport::settleLayouts();
        ASSERT_TRUE(start) << "the page was built again";
        EXPECT_TRUE(start->hasFocus());
        const auto got = placed();
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << "widget " << i;
    }
}

// The pages as the learner sees them, with phrases due, light and dark, at 100 %, 135 % and
// 150 %.
TEST_F(SkillPageSizes, Screenshots) {
    const QString folder = qEnvironmentVariable("QW_SCREENSHOTS");
    app->update([](apptypes::SaveData &s) { s.prefs.adaptiveHint = true; });
    for (bool dark : {false, true}) {
        const auto theme = hqxthemekit::AppThemeDefinition::classicFallback().resolved(dark, {});
        hqxthemekit::ThemeStyle::apply(theme);
        for (Skill skill : {Skill::vocab, Skill::grammar, Skill::listening}) {
            open(skill);
            makeEveryPhraseDue(skill);
            page->refresh();
            window->setPalette(hqxthemekit::themePalette(theme, window->palette()));
            window->setAutoFillBackground(true);
            atEverySize([&](double k) {
                if (k == 1.15)
                    return;
                hqxthemekit::ThemeContext::of(window.get())->setTheme(theme);
                testsupport::settleLayouts();
                // The top of the page, then down to the lessons below the difficulty card.
                auto *fit = page->findChild<designsystem::FirstFit *>("difficultyControl");
                ASSERT_NE(fit, nullptr);
                QScrollBar *bar = page->view()->scrollArea()->verticalScrollBar();
                for (const char *part : {"top", "lessons"}) {
                    bar->setValue(part == std::string("top")
                                      ? 0
                                      : fit->parentWidget()->mapTo(content(), QPoint()).y());
                    const QImage shot = window->grab().toImage();
                    ASSERT_FALSE(shot.isNull());
                    if (!folder.isEmpty()) {
                        ASSERT_TRUE(shot.save(
                            QDir(folder).filePath(QString("skill-%1-%2-%3-%4.png")
                                                      .arg(QString::fromUtf8(skill.rawValue()),
                                                           part, dark ? "dark" : "light")
                                                      .arg(qRound(k * 100)))));
                    }
                }
            });
        }
    }
    hqxthemekit::ThemeStyle::apply(hqxthemekit::AppThemeDefinition::classicFallback());
}

} // namespace
