// .lottie packages read and written: the animation chosen as players choose it,
// every refusal in one line, and a copy in which only the animation's entry
// changed. The packages are made here with libzip, so these tests need no npm;
// the player tests make theirs with dotlottie-js.
#include "refhost/lottie/dotlottie_package.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lottie_fixtures.h"
#include "temp_dir.h"
#include "zip_fixtures.h"

namespace {

using refhost::lottie::DotLottiePackage;

// Minimal Lottie text shared by every package here; its "fr" of 30 is what FrameRate() is checked
// against, and the text is compared byte for byte when read back, so any change to it must keep
// those checks in step.
const std::string ANIMATION =
    R"({"v": "5.7.4", "fr": 30, "ip": 0, "op": 30, "w": 100, "h": 100, "layers": []})";

// The `initial` text is spliced into the manifest just before its closing brace. The default names
// "b" as initial; passing "" leaves no initial, so Choose falls back to the first listed
// animation. The manifest is stored uncompressed, which lets the CorruptEntry case find its raw
// text in the archive bytes. The picture and theme entries sit between the animations, so the copy
// test also checks entries that are not animations.
std::vector<ZipEntry> TwoAnimationsV2(
    const std::string& initial = R"(,"initial":{"animation":"b"})") {
  return {{"manifest.json",
           R"({"version":"2","animations":[{"id":"a"},{"id":"b"}])" + initial + "}", ZIP_CM_STORE},
          {"a/a.json", ANIMATION},
          {"i/img_0.png", std::string("\x89PNG not really", 15), ZIP_CM_STORE},
          {"a/b.json", ANIMATION},
          {"t/night.json", R"({"rules":[]})"}};
}

// Every call writes the same in.lottie in `dir`, replacing what an earlier call wrote there, and
// then loads it.
DotLottiePackage Made(const TempDir& dir, const std::vector<ZipEntry>& entries) {
  MakeZip(dir / "in.lottie", entries);
  return DotLottiePackage::Load(dir / "in.lottie");
}

TEST(DotLottiePackage, ChoosesTheAskedTheInitialOrTheFirstAnimation) {
  TempDir dir;
  const DotLottiePackage v2 = Made(dir, TwoAnimationsV2());
  EXPECT_EQ(v2.Version(), 2);
  EXPECT_EQ(v2.AnimationIds(), (std::vector<std::string>{"a", "b"}));
  // With no animation asked for, the manifest's initial "b" wins over "a", which is listed first.
  EXPECT_EQ(v2.Choose(std::nullopt), "b");
  EXPECT_EQ(v2.Choose("a"), "a");
  EXPECT_EQ(v2.EntryName("a"), "a/a.json");
  EXPECT_EQ(v2.Animation("b").FrameRate(), 30);

  // With no initial in the manifest, the first listed animation is chosen.
  EXPECT_EQ(Made(dir, TwoAnimationsV2("")).Choose(std::nullopt), "a");

  // A version 1 manifest: "1.0" is read as version 1, activeAnimationId stands in for v2's
  // initial, and entries live under animations/ instead of a/.
  const DotLottiePackage v1 = Made(
      dir, {{"manifest.json",
             R"({"version":"1.0","activeAnimationId":"y","animations":[{"id":"x"},{"id":"y"}]})"},
            {"animations/x.json", ANIMATION},
            {"animations/y.json", ANIMATION, ZIP_CM_STORE}});
  EXPECT_EQ(v1.Version(), 1);
  EXPECT_EQ(v1.Choose(std::nullopt), "y");
  EXPECT_EQ(v1.EntryName("x"), "animations/x.json");
  // y.json is stored rather than deflated, so this reads back an uncompressed entry exactly.
  EXPECT_EQ(v1.AnimationText("y"), ANIMATION);
}

TEST(DotLottiePackage, AnAnimationItDoesNotHaveListsThoseItHas) {
  TempDir dir;
  const DotLottiePackage package = Made(dir, TwoAnimationsV2());
  // The message starts with the package path and lists the ids in manifest order.
  EXPECT_EQ(LottieErrorOf([&] { package.Choose("c"); }),
            (dir / "in.lottie").string() + ": no animation \"c\"; the package has \"a\", \"b\"");
  EXPECT_NE(
      LottieErrorOf([&] {
        // Only a substring is checked, since the message's opening text is not fixed here.
        Made(dir, TwoAnimationsV2(R"(,"initial":{"animation":"z"})")).Choose(std::nullopt);
      }).find("names \"z\" the initial animation, but lists only \"a\", \"b\" (give --animation)"),
      std::string::npos);
}

// `name` labels the case through PrintTo, `make` writes the broken package at the given path, and
// `says` is a substring the error must contain.
struct Refused {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;
  const char* says;
};
void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class DotLottieRefuses : public ::testing::TestWithParam<Refused> {};

// Each refusal must be a single line, with no newline, and must contain the case's expected text.
TEST_P(DotLottieRefuses, WithOneLine) {
  TempDir dir;
  GetParam().make(dir / "in.lottie");
  const std::string message = LottieErrorOf([&] { DotLottiePackage::Load(dir / "in.lottie"); });
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
}

// The entries are captured by value, so the vector outlives the call that built the case list.
std::function<void(const std::filesystem::path&)> Entries(std::vector<ZipEntry> entries) {
  return [entries](const std::filesystem::path& file) { MakeZip(file, entries); };
}

// Builds the valid two-animation package, then rewrites its raw bytes through `change`.
std::function<void(const std::filesystem::path&)> Changed(std::string (*change)(std::string)) {
  return [change](const std::filesystem::path& file) {
    MakeZip(file, TwoAnimationsV2());
    WriteBytes(file, change(ReadBytes(file)));
  };
}

// Starts from the 5 entries of TwoAnimationsV2 and adds images until the count reaches MAX_ENTRIES
// + 1. With a limit of 4096 that gives the 4097 the refusal message names.
std::vector<ZipEntry> ManyEntries() {
  std::vector<ZipEntry> entries = TwoAnimationsV2();
  for (int i = 0; entries.size() <= DotLottiePackage::MAX_ENTRIES; ++i)
    entries.push_back({"i/" + std::to_string(i) + ".png", "x", ZIP_CM_STORE});
  return entries;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DotLottieRefuses,
    ::testing::Values(
        Refused{"NotAZip", [](auto& f) { WriteBytes(f, ANIMATION); }, "not a zip archive"},
        Refused{"Truncated", Changed([](std::string b) { return b.substr(0, b.size() - 30); }),
                "zip archive"},
        Refused{"CorruptEntry", Changed([](std::string b) {
                  // The stored manifest's text, changed under its CRC.
                  b[b.find("\"version\"") + 2] = 'X';
                  return b;
                }),
                "a broken zip archive: the entry manifest.json cannot be read"},
        Refused{"MultiDisk", Changed(AsMultiDisk), "multi-disk"},
        Refused{"Zip64", Changed(AsZip64), "a ZIP64 archive"},
        Refused{"TooManyEntries", Entries(ManyEntries()), "4097 entries, more than the 4096"},
        Refused{"Encrypted",
                Entries({{"manifest.json", R"({"animations":[{"id":"a"}]})"},
                         {"animations/a.json", ANIMATION, ZIP_CM_DEFLATE, true}}),
                "the entry animations/a.json is encrypted"},
        Refused{"Bzip2",
                Entries({{"manifest.json", R"({"animations":[{"id":"a"}]})"},
                         {"animations/a.json", ANIMATION, ZIP_CM_BZIP2}}),
                "the entry animations/a.json is compressed with bzip2 (method 12)"},
        Refused{"NoManifest", Entries({{"a/a.json", ANIMATION}}),
                "the package has no entry manifest.json"},
        Refused{"ManifestNotJson", Entries({{"manifest.json", "{\"animations\": ["}}),
                "manifest.json is not JSON"},
        Refused{"ManifestWithoutAnimations", Entries({{"manifest.json", R"({"version":"2"})"}}),
                "manifest.json lists no animations"},
        Refused{
            "ManifestNamesAMissingEntry",
            Entries({{"manifest.json", R"({"version":"2","animations":[{"id":"a"},{"id":"b"}]})"},
                     {"a/a.json", ANIMATION},
                     {"animations/b.json", ANIMATION}}),
            "manifest.json names the animation \"b\", but the package has no entry a/b.json"}));

// Entries are compared index by index, so the copy must keep every entry's name, order and
// compression method. The compressed bytes must also match for every entry except a/b.json.
TEST(DotLottiePackage, ACopyChangesOnlyTheAnimationsEntry) {
  TempDir dir;
  const DotLottiePackage package = Made(dir, TwoAnimationsV2());
  const std::string changed =
      R"({"v": "5.7.4", "fr": 30, "ip": 0, "op": 30, "w": 100, "h": 100, "layers": [], "nm": "changed"})";
  package.WriteWithAnimation("b", changed, dir / "out.lottie");

  const std::vector<RawEntry> before = RawEntries(dir / "in.lottie");
  const std::vector<RawEntry> after = RawEntries(dir / "out.lottie");
  // The indexing below relies on this holding first.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_EQ(after[i].method, before[i].method) << before[i].name;
    // a/b.json's bytes must differ, because its text changed.
    if (before[i].name != "a/b.json") {
      EXPECT_EQ(after[i].compressed, before[i].compressed) << before[i].name;
    }
  }
  // Reloading the copy shows that b now holds the new text and that a is unchanged.
  const DotLottiePackage copy = DotLottiePackage::Load(dir / "out.lottie");
  EXPECT_EQ(copy.AnimationText("b"), changed);
  EXPECT_EQ(copy.AnimationText("a"), ANIMATION);
}

// WriteNew makes a version 2 package whose only animation is the one chosen by default.
TEST(DotLottiePackage, ANewPackageHoldsTheAnimationAsItsInitialOne) {
  TempDir dir;
  DotLottiePackage::WriteNew("road", ANIMATION, dir / "new.lottie");
  const DotLottiePackage package = DotLottiePackage::Load(dir / "new.lottie");
  EXPECT_EQ(package.Version(), 2);
  EXPECT_EQ(package.Choose(std::nullopt), "road");
  EXPECT_EQ(package.AnimationText("road"), ANIMATION);
}

}  // namespace
