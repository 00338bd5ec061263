// Names and tags keep one copy of each text: holders of the same text share it, a change to one
// holder changes no other, and the text goes with its last holder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/SharedName.h"

namespace {

using engine::SharedName;

TEST(SharedName, EqualTextsShareOneCopyUntilTheLastHolderGoes) {
  // The count is static rather than per holder, so the test compares against a baseline. It also
  // needs a text nobody else holds, or the first name would not raise the count.
  const size_t before = SharedName::DistinctCount();
  {
    // A thousand copies of one name plus one built separately from a std::string make 1001
    // holders, yet the count rises by one.
    std::vector<SharedName> names(1000, SharedName("Unit that no other test names"));
    names.emplace_back(std::string("Unit that no other test names"));
    EXPECT_EQ(SharedName::DistinctCount(), before + 1);
    names[3] = "Renamed unit";
    EXPECT_EQ(names[3], "Renamed unit");
    EXPECT_EQ(names[4], "Unit that no other test names");  // its neighbours keep the old text
    // The old text still has 1000 holders and the new one has its first, so two texts now stand
    // above the baseline.
    EXPECT_EQ(SharedName::DistinctCount(), before + 2);
    SharedName moved = std::move(names[3]);
    EXPECT_EQ(moved, "Renamed unit");
  }
  EXPECT_EQ(SharedName::DistinctCount(), before);
}

TEST(SharedName, ReadsAsTheStringItHolds) {
  const SharedName empty, empty2(""), bow("Rider/Bow");
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty, empty2);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(bow.size(), 9u);
  EXPECT_EQ(bow.find('/'), 5u);
  EXPECT_EQ(bow.substr(6), "Bow");
  EXPECT_EQ(bow + "(Clone)", "Rider/Bow(Clone)");
  EXPECT_EQ("the " + bow, "the Rider/Bow");
  EXPECT_EQ(std::string("x") + bow, "xRider/Bow");
  EXPECT_TRUE(bow == std::string("Rider/Bow"));
  EXPECT_TRUE(std::string_view("Rider/Bow") == bow);
  EXPECT_FALSE(bow == "Rider/Bo");
  EXPECT_LT(SharedName("Archer"), bow);
  // Binding to a const std::string& relies on the implicit conversion, which this line exercises
  // without a cast.
  const std::string& text = bow;
  EXPECT_EQ(text, "Rider/Bow");
}

class SharedNameScene : public testing_support::EngineTest {};

TEST_F(SharedNameScene, ClonesShareTheirNamesAndRenameAlone) {
  engine::Scene& scene = LoadJson(R"({"objects": [], "templates": [
    {"name": "Rider", "tag": "Hurdle", "children": [{"name": "Bow"}]}]})");
  engine::GameObject& a = scene.Instantiate(*scene.Template("Rider"));
  engine::GameObject& b = scene.Instantiate(*scene.Template("Rider"));
  EXPECT_EQ(a.name, "Rider(Clone)");
  EXPECT_EQ(a.tag, "Hurdle");
  EXPECT_EQ(a.Child(0)->name, "Bow");
  EXPECT_EQ(a.Child(0)->tag, "Untagged");
  // Taken after both clones exist, so it already counts Rider(Clone), Hurdle and Untagged. Captain
  // is then the one new text: Hurdle is reused, and b still holds Rider(Clone), so that text does
  // not drop out.
  const size_t distinct = engine::SharedName::DistinctCount();
  a.name = "Captain";
  a.Child(0)->tag = "Hurdle";
  EXPECT_EQ(b.name, "Rider(Clone)");
  EXPECT_EQ(b.Child(0)->tag, "Untagged");
  EXPECT_EQ(scene.Template("Rider")->name, "Rider");
  EXPECT_EQ(scene.FindByName("Captain"), &a);
  EXPECT_EQ(a.Find("Bow"), a.Child(0));
  EXPECT_EQ(a.Child(0)->Path(), "Captain/Bow");
  EXPECT_EQ(engine::SharedName::DistinctCount(), distinct + 1);
}

}  // namespace
