// A Lottie file read whole: its facts, and one clear line for text that is not
// JSON or JSON that is not a Lottie animation.
#include "refhost/lottie/lottie_document.h"

#include <gtest/gtest.h>

#include <string>

#include "lottie_fixtures.h"
#include "temp_dir.h"

namespace {

using refhost::lottie::Document;
using refhost::lottie::LottieError;

TEST(LottieDocument, ReadsFrameRateTimesAndSize) {
  const Document document = LottieFixture("fractional.json");
  // A fractional frame rate, compared as a double.
  EXPECT_DOUBLE_EQ(document.FrameRate(), 29.97);
  EXPECT_EQ(document.InPoint(), 0);
  EXPECT_EQ(document.OutPoint(), 90);
  EXPECT_EQ(document.Width(), 320);
  EXPECT_EQ(document.Height(), 240);
  // `File()` is the name the fixture was read under, not a full path.
  EXPECT_EQ(document.File(), "fractional.json");
  EXPECT_EQ(document.Json().at("layers").size(), 1u);
}

TEST(LottieDocument, TextThatIsNotJsonSaysWhereTheParserStopped) {
  // The message puts the file name and "not JSON" before the JSON parser's own text. That text
  // gives the line and column where parsing stopped and what it read last.
  EXPECT_EQ(LottieErrorOf([] { Document::Parse("{\"fr\": 30,\n  oops}", "bad.json"); }),
            "bad.json: not JSON: line 2, column 3: syntax error while parsing object key - "
            "invalid literal; last read: '30,<U+000A>  o'; expected string literal");
  EXPECT_EQ(LottieErrorOf([] { Document::Parse("", "empty.json"); }),
            "empty.json: not JSON: line 1, column 1: syntax error while parsing value - "
            "unexpected end of input; expected '[', '{', or a literal");
  // 1e999 is past a double's range, so the number is refused as an overflow and never read as
  // infinity.
  EXPECT_EQ(LottieErrorOf([] { Document::Parse(R"({"fr": 1e999})", "huge.json"); }),
            "huge.json: not JSON: number overflow parsing '1e999'");
}

TEST(LottieDocument, JsonThatIsNotLottieSaysWhatIsMissingOrWrong) {
  // `rest` supplies "ip", "op" and "layers", so each case below is wrong in one field only.
  const std::string rest = R"("ip": 0, "op": 30, "layers": [])";
  struct Case {
    std::string text;
    std::string message;
  };
  // Missing keys are listed together, in the order "fr", "ip", "op", "w", "h", "layers", the last
  // joined by "and".
  const Case cases[] = {
      {"[]", "the top level is an array, not an object"},
      {R"({"name": "package"})", R"(missing "fr", "ip", "op", "w", "h" and "layers")"},
      {R"({"fr": 30, "w": 10, "h": 10, "layers": []})", R"(missing "ip" and "op")"},
      {R"({"fr": "30", "w": 10, "h": 10, )" + rest + "}",
       R"("fr" is the string "30", not a number)"},
      {R"({"fr": 0, "w": 10, "h": 10, )" + rest + "}",
       R"("fr" is 0; a frame rate must be above 0)"},
      {R"({"fr": 30, "w": 10.5, "h": 10, )" + rest + "}", R"("w" is 10.5, not a size in pixels)"},
      {R"({"fr": 30, "w": 10, "h": 0, )" + rest + "}", R"("h" is 0, not a size in pixels)"},
      {R"({"fr": 30, "w": 10, "h": 10, "ip": 0, "op": 30, "layers": {}})",
       R"("layers" is an object, not an array)"},
      {R"({"fr": 30, "w": 10, "h": 10, "assets": {}, )" + rest + "}",
       R"("assets" is an object, not an array)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LottieErrorOf([&] { Document::Parse(c.text, "x.json"); }),
              "x.json: not a Lottie file: " + c.message)
        << c.text;
  }
}

TEST(LottieDocument, RefusesNestingDeeperThanAnyAnimation) {
  // One level past `MAX_DEPTH`, counting only the arrays. Inside the top-level object the value
  // reaches one level further still.
  const int depth = Document::MAX_DEPTH + 1;
  const std::string deep = std::string(depth, '[') + std::string(depth, ']');
  const std::string text =
      R"({"fr": 30, "ip": 0, "op": 30, "w": 10, "h": 10, "layers": [], "deep": )" + deep + "}";
  EXPECT_EQ(LottieErrorOf([&] { Document::Parse(text, "deep.json"); }),
            "deep.json: not a Lottie file: nested deeper than 256 levels");
  // Brackets inside strings are text, not nesting.
  const std::string quoted = "\"" + std::string(300, '[') + "\"";
  EXPECT_NO_THROW(Document::Parse(
      R"({"fr": 30, "ip": 0, "op": 30, "w": 10, "h": 10, "layers": [], "nm": )" + quoted + "}",
      "quoted.json"));
}

// A file that does not exist gives the system's reason; a folder is named as one.
TEST(LottieDocument, LoadNamesTheFileThatCannotBeRead) {
  TempDir dir;
  const std::string missing = (dir / "missing.json").string();
  EXPECT_EQ(LottieErrorOf([&] { Document::Load(missing); }),
            missing + ": cannot read: No such file or directory");
  EXPECT_EQ(LottieErrorOf([&] { Document::Load(dir.Path()); }),
            dir.Path().string() + ": cannot read: it is a folder");
  const Document loaded =
      Document::Load(std::string(THIMBLEROUTE_TEST_DATA) + "/lottie/road-and-car.json");
  // A loaded document keeps the path exactly as it was given.
  EXPECT_EQ(loaded.File(), std::string(THIMBLEROUTE_TEST_DATA) + "/lottie/road-and-car.json");
  EXPECT_EQ(loaded.Width(), 512);
}

}  // namespace
