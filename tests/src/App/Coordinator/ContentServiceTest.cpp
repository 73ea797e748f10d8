// The pictures of study items: looked up by media name in the learner's style and kept under
// reference and style, a miss never kept, the cache emptied above its limit.
#include "CoordinatorFixture.h"

#include "App/Coordinator/ContentService.h"

#include <QColor>

#include <set>

namespace {

using ContentServiceTest = coordinatortest::CoordinatorFixture;

struct Loads {
    std::vector<std::pair<std::optional<std::string>, std::string>> asked;
    std::set<std::string> missing; // names without a picture
};

app::ContentService::Loader loader(Loads &loads) {
    return [&loads](const std::optional<std::string> &name, const std::string &style) {
        loads.asked.emplace_back(name, style);
        if (!name || loads.missing.contains(*name))
            return QImage();
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(QColor(style == "den-trang" ? Qt::gray : Qt::green));
        return picture;
    };
}

TEST_F(ContentServiceTest, PicturesAreKeptUnderReferenceAndStyleAndMissesAreAskedAgain) {
    auto app = make();
    Loads loads;
    app::ContentService content(app, loader(loads));

    // c:7 names the picture 0007 in the learner's style.
    const QImage first = content.image("c:7");
    ASSERT_FALSE(first.isNull());
    ASSERT_EQ(loads.asked.size(), 1u);
    EXPECT_EQ(loads.asked[0].first, app->image("c:7"));
    EXPECT_EQ(loads.asked[0].first, "0007");
    EXPECT_EQ(loads.asked[0].second, "hoat-hinh");
    EXPECT_EQ(content.image("c:7"), first);
    EXPECT_EQ(loads.asked.size(), 1u); // from the cache

    // Another style is another picture, kept beside the first.
    app->update([](apptypes::SaveData &s) { s.prefs.imageStyle = "den-trang"; });
    const QImage grey = content.image("c:7");
    EXPECT_EQ(loads.asked.size(), 2u);
    EXPECT_EQ(loads.asked[1].second, "den-trang");
    EXPECT_NE(grey, first);
    EXPECT_EQ(content.cached(), 2u);

    // No picture: nothing kept, the next call asks again.
    loads.missing.insert("0008");
    EXPECT_TRUE(content.image("c:8").isNull());
    EXPECT_TRUE(content.image("c:8").isNull());
    EXPECT_EQ(loads.asked.size(), 4u);
    EXPECT_EQ(content.cached(), 2u);
    // An item without any media name.
    EXPECT_TRUE(content.image("nothing-known").isNull());
}

TEST_F(ContentServiceTest, TheCacheStartsAgainEmptyAboveItsLimit) {
    auto app = make();
    Loads loads;
    app::ContentService content(app, loader(loads));
    const std::size_t limit = app::ContentService::kCacheLimit;
    for (std::size_t i = 1; i <= limit + 1; ++i)
        ASSERT_FALSE(content.image("c:" + std::to_string(i)).isNull());
    EXPECT_EQ(content.cached(), limit + 1);
    // The next new picture empties it first.
    ASSERT_FALSE(content.image("c:" + std::to_string(limit + 2)).isNull());
    EXPECT_EQ(content.cached(), 1u);
    // The emptied pictures are read again.
    const std::size_t before = loads.asked.size();
    content.image("c:1");
    EXPECT_EQ(loads.asked.size(), before + 1);
}

TEST_F(ContentServiceTest, WithoutTheCoordinatorThereIsNoPicture) {
    Loads loads;
    std::unique_ptr<app::ContentService> content;
    {
        auto app = make();
        content = std::make_unique<app::ContentService>(app, loader(loads));
    }
    EXPECT_TRUE(content->image("c:7").isNull());
    EXPECT_TRUE(loads.asked.empty());
}

} // namespace
