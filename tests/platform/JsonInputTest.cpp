// Reading JSON from outside: the nesting is refused while parsing, every error names its place
// without the library's codes, repeated keys read as the library reads them, a hollow key keeps
// the document small, and a file is read up to its limit and no further.
#include "platform/JsonInput.h"

#include <fstream>

#include "TestSupport.h"

namespace {
using namespace testing_support;

std::string Nested(size_t depth, const std::string& inner = "") { return std::string(depth, '[') + inner + std::string(depth, ']'); }

std::string Repeated(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string Refusal(std::string_view text, const engine::JsonReadOptions& options = {}) {
  try {
    engine::ParseJson(text, options);
  } catch (const engine::JsonSyntaxError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(JsonInput, ErrorsNameTheirPlaceWithoutTheLibrarysCodes) {
  struct Case {
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"{\"wait\":\n  1e999}", "line 2, column 7: not valid JSON: number overflow parsing '1e999'"},
      {"[1e999, 2]", "line 1, column 6: not valid JSON: number overflow parsing '1e999'"},
      {"{\"a\": 1,\n}", "line 2, column 1: not valid JSON: syntax error while parsing object key"},
      {"[1] x", "line 1, column 5: not valid JSON: syntax error while parsing value - invalid literal"},
      {"", "line 1, column 1: not valid JSON: syntax error while parsing value - unexpected end of input"},
      // the place of a document too deep is its first bracket past the limit; brackets in texts do not count
      {"[\"[[[[\",\n" + Nested(256) + "]", "line 2, column 256: nests deeper than 256 levels (the most a file may nest)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const std::string message = Refusal(c.text);
    EXPECT_EQ(message.rfind(c.expected, 0), 0u) << message;
    EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
  }
}

TEST(JsonInput, NestingIsRefusedWhileParsingAtAnyDepth) {
  EXPECT_EQ(Refusal(Nested(256)), "accepted");
  EXPECT_EQ(Refusal("{\"a\": " + Nested(255) + "}"), "accepted");
  EXPECT_EQ(Refusal("{\"a\": " + Nested(256) + "}"), "line 1, column 262: nests deeper than 256 levels (the most a file may nest)");
  // Far deeper than any stack: refused, not crashed; also with an unfinished document.
  for (const std::string& deep : {Nested(200000), Repeated("{\"a\": ", 200000), std::string(300000, '[')})
    EXPECT_NE(Refusal(deep).find("nests deeper than 256 levels"), std::string::npos);
  EXPECT_EQ(Refusal(Nested(11), {.maxDepth = 10, .hollowKey = {}}).find("nests deeper than 10 levels"), std::string("line 1, column 11: ").size());
  // The library's own reader of the sorted kind holds the same limit.
  EXPECT_THROW(engine::ParseJsonAs<nlohmann::json>(Nested(257)), engine::JsonSyntaxError);
}

// Large objects find their keys through an index: a repeated key still keeps its first place and
// its last value, in small and large objects alike, as the library's own reader has it.
TEST(JsonInput, RepeatedKeysKeepTheirFirstPlaceAndLastValue) {
  for (const size_t keys : {size_t{3}, size_t{31}, size_t{32}, size_t{100}}) {
    std::string text = "{";
    for (size_t i = 0; i < keys; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    text += "\"k0\": \"again\", \"k" + std::to_string(keys - 1) + "\": [1], \"last\": {\"a\": 1, \"a\": 2}}";
    SCOPED_TRACE(text);
    EXPECT_EQ(engine::ParseJson(text).dump(), engine::Json::parse(text).dump());
    EXPECT_EQ(engine::ParseJsonAs<nlohmann::json>(text), nlohmann::json::parse(text));
  }
}

TEST(JsonInput, AHollowKeyIsParsedButKeptEmpty) {
  const engine::JsonReadOptions hollow{.maxDepth = engine::kMaxJsonDepth, .hollowKey = "prefs"};
  const engine::Json doc = engine::ParseJson(
      R"({"scene": "A", "prefs": {"a": 1, "b": [1, {"c": [2]}], "d": {}}, "steps": [{"prefs": {"k": 1}}], "x": {"prefs": [3]}})", hollow);
  EXPECT_EQ(doc.dump(), R"({"scene":"A","prefs":{},"steps":[{"prefs":{"k":1}}],"x":{"prefs":[3]}})");
  EXPECT_EQ(engine::ParseJson(R"({"prefs": [1, [2]], "prefs2": 5})", hollow).dump(), R"({"prefs":[],"prefs2":5})");
  EXPECT_EQ(engine::ParseJson(R"({"prefs": 7, "b": {"c": 1}})", hollow).dump(), R"({"prefs":7,"b":{"c":1}})");
  // What is not kept is still checked: its errors and its nesting.
  EXPECT_NE(Refusal(R"({"prefs": {"a": 1e999}})", hollow).find("line 1, column 21: not valid JSON"), std::string::npos);
  EXPECT_NE(Refusal("{\"prefs\": {\"a\": " + Nested(255) + "}}", hollow).find("nests deeper than 256"), std::string::npos);
}

TEST(JsonInput, AFileIsReadUpToItsLimitAndNoFurther) {
  const TempDir dir;
  const auto file = dir.path / "f.json";
  std::ofstream(file, std::ios::binary) << std::string(100, 'x');
  EXPECT_EQ(engine::ReadFileAtMost(file, 100, "the test file").size(), 100u);
  struct Case {
    std::filesystem::path path;
    size_t limit;
    std::string expected;
  };
  const Case cases[] = {
      {file, 99, "the test file is larger than 99 bytes (the most that is read)"},
      // a device without end: refused after the limit, not read until memory runs out
      {"/dev/zero", size_t{1} << 20, "the test file is larger than 1 MB (the most that is read)"},
      {dir.path / "missing.json", 100, "cannot read the test file"},
      {dir.path, 100, "cannot read the test file (it is a folder)"},
  };
  for (const Case& c : cases) {
    try {
      engine::ReadFileAtMost(c.path, c.limit, "the test file");
      ADD_FAILURE() << "read " << c.path;
    } catch (const engine::FileReadError& e) {
      EXPECT_EQ(e.what(), c.expected);
    }
  }
}

}  // namespace
