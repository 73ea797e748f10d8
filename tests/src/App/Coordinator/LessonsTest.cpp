/*
 * Checks what AppCoordinator gives for a unit id: the built lesson, its bilingual exercises, its
 * image name and the screen that opening it leads to. Most tests use the sample and shipped
 * content; one writes its own packs to control which file holds which unit. lesson() also depends
 * on state set beforehand, such as the active batch of new items, the single review reference and
 * the active review, so the order of the setters and the calls matters. Reviews and absorbed
 * lessons depend on the learner's saved memory, which tests change through update().
 */
#include "CoordinatorFixture.h"

#include <QFile>

#include "App/Coordinator/LessonSource.h"
#include "KQContent/ContentError.h"

using apptypes::Skill;
using coordinatortest::CoordinatorFixture;

namespace {

struct Lessons : CoordinatorFixture {};

TEST_F(Lessons, EverySampleUnitAndShippedPackUnitBuilds) {
    auto app = make();
    for (const char *unit : {"U03-v-u1", "U03-g-u1", "U03-w-u1", "U03-r-u1", "U03-l-u1"}) {
        SCOPED_TRACE(unit);
        const auto lesson = app->lesson(unit);
        ASSERT_TRUE(lesson);
        EXPECT_EQ(lesson->key, unit);
        EXPECT_FALSE(lesson->paras.empty());
    }
    // Gathers the main catalog and those of the skills, so that one loop can build each listed
    // unit. The pointers are used only while app is alive.
    std::vector<const kqcontent::Catalog *> catalogs{&*app->catalog()};
    for (const auto &[skill, c] : app->skillCatalogs())
        catalogs.push_back(&c);
    int units = 0;
    for (const auto *c : catalogs)
        for (const auto &lesson : c->lessons)
            for (const auto &unit : lesson.units) {
                const std::string id = unit.id.toStdString();
                SCOPED_TRACE(id);
                const auto built = app->lesson(id);
                ASSERT_TRUE(built);
                EXPECT_EQ(built->key, id);
                EXPECT_FALSE(built->paras.empty());
                EXPECT_EQ(app->unitTitle(id), app->unitInfo(id)->unit.title.toStdString());
                ++units;
            }
    // Guards against empty catalogs, with which the loops above would pass without checking
    // anything.
    EXPECT_GT(units, 10);
    EXPECT_EQ(app->lesson("R1-u1")->kind, kqtyping::Lesson::Kind::passage);
    EXPECT_FALSE(app->lesson("V9-u1"));
    // An id that climbs out of the folder gives no lesson, although it ends in the name of a real
    // unit.
    EXPECT_FALSE(app->lesson("../V1-u1"));
}

TEST_F(Lessons, TheFullPackWinsWhenItHoldsTheUnit) {
    const QString packs = dir.filePath("packs");
    QDir().mkpath(packs + "/lessons");
    // Writes one pack file. The text of each item starts with the file's name, so "L12-full
    // L12-u2" shows both the source file and the unit.
    const auto put = [&](const QString &name, std::vector<QString> units) {
        kqcontent::LessonPack pack;
        pack.id = "L12";
        pack.level = "B2";
        for (const auto &u : units)
            pack.units.push_back({u, u, {{"t12-" + u, name + " " + u, "", {}, {}, {}, {}, {}}}});
        QFile f(packs + "/lessons/" + name + ".json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pack.toJson());
    };
    // Unit u1 is in both files, u2 only in the full pack and u3 only in the smaller one, which
    // makes the fallback from one to the other visible.
    put("L12-full", {"L12-u1", "L12-u2"});
    put("L12", {"L12-u1", "L12-u3"});
    auto o = options();
    o.packs = packs;
    auto app = app::AppCoordinator::create(o);
    EXPECT_EQ(app->lesson("L12-u2")->paras[0][0].en, "L12-full L12-u2");
    EXPECT_EQ(app->lesson("L12-u3")->paras[0][0].en, "L12 L12-u3");
    EXPECT_FALSE(app->lesson("L12-u4"));
    // An item with an empty meaning gives a segment without one.
    EXPECT_FALSE(app->lesson("L12-u2")->paras[0][0].vi);

    // Absorbing reads the full pack; its level goes with its items, and the item table's
    // observers hear of the lesson once, not once per item.
    int told = 0;
    // Connected after the lessons above were read, so that only signals from absorb() are counted.
    QObject::connect(app.get(), &app::AppCoordinator::itemsChanged, [&] { ++told; });
    app->absorb("L12");
    EXPECT_TRUE(app->absorbedLessons().contains("L12"));
    EXPECT_EQ(app->itemLevels().at("t12-L12-u1"), "B2");
    EXPECT_EQ(app->itemLevels().at("t12-L12-u2"), "B2");
    EXPECT_EQ(told, 1);
}

TEST_F(Lessons, TheNewItemBatchNarrowsTheLesson) {
    auto app = make();
    const auto whole = app->lesson("U03-v-u1");
    ASSERT_TRUE(whole && whole->paras.size() > 2);
    // The second item is picked because a lesson merely cut down to its start would then fail the
    // check.
    const std::string second = *whole->paras[1][0].ref;
    app->setActiveNewBatchUnit("U03-v-u1");
    app->setActiveNewBatchRefs({second});
    // The last argument turns the batch filter on. The batch must also name this unit, which the
    // two setters above see to.
    const auto narrowed = app->lesson("U03-v-u1", {}, {}, {}, true);
    ASSERT_EQ(narrowed->paras.size(), 1u);
    EXPECT_EQ(narrowed->paras[0][0].ref, second);
    EXPECT_EQ(app->lesson("U03-v-u1")->paras.size(), whole->paras.size()); // filter off
    // A batch that matches no item is ignored and gives the whole lesson, not an empty one.
    app->setActiveNewBatchRefs({"no-such-item"});
    EXPECT_EQ(app->lesson("U03-v-u1", {}, {}, {}, true)->paras.size(), whole->paras.size());
}

TEST_F(Lessons, ASingleItemReviewIsConsumedOnce) {
    auto app = make();
    const std::string ref = app->items().begin()->first;
    app->setSingleReviewRef(ref);
    const auto review = app->lesson("review");
    ASSERT_TRUE(review);
    EXPECT_EQ(review->key, "review");
    ASSERT_EQ(review->paras.size(), 1u);
    EXPECT_EQ(review->paras[0][0].ref, ref);
    EXPECT_FALSE(app->singleReviewRef());
    // Only a reference that leads to an item is used up; an unknown one stays set after the call.
    app->setSingleReviewRef("unknown");
    app->lesson("review");
    EXPECT_EQ(app->singleReviewRef(), "unknown");
}

// A review lesson holds the items the review query gives, one per paragraph, in its order and up
// to the limit; with no skill (or speaking) it takes the review's skill when that has any, else
// the first skill with due items.
TEST_F(Lessons, AReviewLessonFollowsTheReviewQuery) {
    auto app = make();
    std::vector<std::string> due;
    // Takes three "u03:v:" items and then one "u03:w:" item. This relies on the first group coming
    // earlier in the iteration; the size check below would show if it did not.
    for (const auto &[ref, item] : app->items())
        if ((ref.starts_with("u03:v:") && due.size() < 3) ||
            (ref.starts_with("u03:w:") && due.size() == 3))
            due.push_back(ref);
    ASSERT_EQ(due.size(), 4u);
    app->update([&](apptypes::SaveData &s) {
        double at = now - 1000;
        for (const auto &ref : due) {
            auto &stat = s.progress.memory[ref];
            stat.n = 1;
            stat.m = 1;
            // The step is taken before the value is stored: the four items get now - 2000, - 3000,
            // - 4000 and - 5000. All are overdue, at different times, so their order is well
            // defined.
            stat.nextAt = at -= 1000;
        }
    });
    // Gives the references in lesson order; no lesson gives an empty list, and a segment without a
    // reference gives an empty string.
    const auto refsOf = [](const std::optional<kqtyping::Lesson> &lesson) {
        std::vector<std::string> refs;
        for (const auto &para :
             lesson ? lesson->paras : std::vector<std::vector<kqtyping::Seg>>{}) {
            EXPECT_EQ(para.size(), 1u);
            refs.push_back(para[0].ref.value_or(""));
        }
        return refs;
    };
    const auto query = [&](Skill skill, std::size_t limit) {
        auto refs = app->reviewRefs(skill, apptypes::ReviewFocus::due, now);
        // The smaller of the two sizes is used because resize() to a larger limit would add empty
        // references.
        refs.resize(std::min(refs.size(), limit));
        return refs;
    };
    ASSERT_EQ(query(Skill::vocab, 99).size(), 3u);

    const auto lesson = app->lesson("review", Skill::vocab, apptypes::ReviewFocus::due, 2);
    ASSERT_TRUE(lesson);
    EXPECT_EQ(lesson->key, "review");
    EXPECT_EQ(lesson->kind, kqtyping::Lesson::Kind::items);
    EXPECT_EQ(refsOf(lesson), query(Skill::vocab, 2));
    // A limit of 0 means no limit. With no limit given, as in the next check, 20 applies.
    EXPECT_EQ(refsOf(app->lesson("review", {}, {}, 0)), query(Skill::vocab, 99)); // every one
    EXPECT_EQ(refsOf(app->lesson("review", Skill::speaking)), query(Skill::vocab, 20));
    // Reading has nothing due, so the active review's skill is passed over for the first one in
    // dueBySkill(). Asked for outright, as in the last check, reading gives no lesson.
    app->setActiveReview({Skill::reading, apptypes::ReviewFocus::due, 20, -1});
    const Skill first = app->dueBySkill().front().skill;
    EXPECT_EQ(refsOf(app->lesson("review")), query(first, 20));
    EXPECT_FALSE(app->lesson("review", Skill::reading));
}

TEST_F(Lessons, SavedMemoryAbsorbsItsLessons) {
    {
        auto app = make();
        // Indexing creates the record; the single item "t1-3" brings in both L1 and W1.
        app->update([](apptypes::SaveData &s) { s.progress.memory["t1-3"].n = 1; });
        // A new memory record absorbs the lessons it names.
        EXPECT_TRUE(app->absorbedLessons().contains("L1"));
        EXPECT_TRUE(app->absorbedLessons().contains("W1"));
        // Writes the state to disk, where the second coordinator finds it. The block ends the
        // first one before that.
        app->flush();
    }
    auto again = make();
    EXPECT_TRUE(again->absorbedLessons().contains("L1"));
}

TEST_F(Lessons, BilingualExercisesOfSampleAndPromptUnits) {
    auto app = make();
    const auto writing = app->bilingualExercises("U03-w-u1", Skill::writing, false);
    ASSERT_TRUE(writing && !writing->empty());
    app->setActiveNewBatchUnit("U03-w-u1");
    // A batch of one exercise id, so the filtered call gives exactly one, whatever the size of the
    // unit.
    app->setActiveNewBatchRefs({writing->front().id});
    EXPECT_EQ(app->bilingualExercises("U03-w-u1", Skill::writing, true)->size(), 1u);
    const auto &prompts = app->promptBilingual();
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(app->bilingualExercises(prompts.begin()->first, Skill::prompt, false)->size(),
              prompts.begin()->second.size());
    EXPECT_FALSE(app->bilingualExercises("nope", Skill::prompt, false));
}

TEST_F(Lessons, ImageNames) {
    auto app = make();
    EXPECT_EQ(app->image("t12-4"), "t12-4");
    // The number after "c:" is padded with zeros to four digits, so 12 becomes "0012"; zero and
    // text that is no number are not taken this way.
    EXPECT_EQ(app->image("c:12"), "0012");
    EXPECT_EQ(app->image("c:7"), "0007");
    EXPECT_FALSE(app->image(std::nullopt));
    EXPECT_FALSE(app->image("c:0")); // falls through to the text match, which finds nothing
    EXPECT_FALSE(app->image("c:x"));
}

TEST_F(Lessons, OpeningFollowsTheLoginRule) {
    auto app = make();
    app->open("V1-u2", Skill::vocab);
    // Without an account this unit is held back: it is remembered as locked and the screen stays
    // where it was.
    EXPECT_EQ(app->lockedUnit(), "V1-u2");
    EXPECT_EQ(app->screen(), app::Screen::welcome());
    app->open("V1-u1", Skill::vocab);
    EXPECT_EQ(app->screen(), app::Screen::typing("V1-u1", Skill::vocab));
    app->open("U03-g-u1", Skill::grammar);
    EXPECT_EQ(app->screen(), app::Screen::typing("U03-g-u1", Skill::grammar));
    app->open("U03-l-u1", Skill::speaking);
    // The skill decides the kind of screen, so a unit opened for speaking does not go to the
    // typing screen.
    EXPECT_EQ(app->screen(), app::Screen::speaking("U03-l-u1"));
    // Opening a review raises this counter, which tells one review session from the next although
    // the unit id is "review" both times.
    const long long reviews = app->reviewSessionID();
    app->open("review", Skill::reading);
    EXPECT_EQ(app->reviewSessionID(), reviews + 1);
    EXPECT_EQ(app->activeReview().skill, Skill::reading);
    // An id that is not plain never reaches the content readers or the screen.
    app->open("../../etc-u1", Skill::vocab);
    EXPECT_EQ(app->screen(), app::Screen::typing("review", Skill::reading));

    auto o = options();
    // With an account the unit refused above opens and nothing is marked as locked.
    o.account = app::AccountSession{"token", {"u1", "a@b.c"}};
    auto member = app::AppCoordinator::create(o);
    member->open("V1-u2", Skill::vocab);
    EXPECT_FALSE(member->lockedUnit());
    EXPECT_EQ(member->screen(), app::Screen::typing("V1-u2", Skill::vocab));
}

TEST_F(Lessons, RefreshDoneKeepsOneKeyPerSkillAndUnit) {
    auto app = make();
    const auto attempt = [](std::string id, std::string unit, Skill skill, bool done) {
        apptypes::Attempt a;
        a.id = std::move(id);
        a.unit = std::move(unit);
        a.skill = skill;
        a.done = done;
        return a;
    };
    // Two finished attempts with the same skill and unit give one key, another skill gives a
    // second key, and the unfinished attempt gives none.
    app->add(attempt("1", "U03-v-u1", Skill::vocab, true));
    app->add(attempt("2", "U03-v-u1", Skill::vocab, true));
    app->add(attempt("3", "U03-v-u1", Skill::writing, true));
    app->add(attempt("4", "V1-u1", Skill::vocab, false));
    app->refreshDone();
    EXPECT_EQ(app->doneSet(), (std::set<std::string>{"vocab:U03-v-u1", "writing:U03-v-u1"}));
}

} // namespace
