// A build without the image files (THIMBLEROUTE_IMAGE_FILES off: the WebAssembly
// core, which writes Lottie files only) refuses every picture with a reason, so
// a scene that asks for one fails as a run, not as a link.
#if defined(THIMBLEROUTE_NO_IMAGE_FILES)
#include "atomic_file.h"
#include "exr_io.h"
#include "image_files.h"
#include "lottie_player.h"
#include "pictures.h"
#include "png_io.h"

namespace refhost::output {

namespace {

[[noreturn]] void NoImages(const std::filesystem::path& file) {
  throw OutputError(file, "this build writes and reads no images");
}

}  // namespace

void WritePng(const std::filesystem::path& file, const Image&, PngBits) { NoImages(file); }
PngInfo ReadPngInfo(const std::filesystem::path& file) { NoImages(file); }
PngSamples ReadPngSamples(const std::filesystem::path& file) { NoImages(file); }
Image ReadPng(const std::filesystem::path& file) { NoImages(file); }
void WriteExr(const std::filesystem::path& file, const Image&, ExrPixels) { NoImages(file); }
void SetExrThreads(int) {}
int ExrThreads() { return 1; }
Image ReadExr(const std::filesystem::path& file) { NoImages(file); }
ImageSize ReadImageSize(const std::filesystem::path& file) { NoImages(file); }
Image ReadImageFile(const std::filesystem::path& file) { NoImages(file); }
void DrawBakePicture(const std::filesystem::path& file, const BakePicture&) { NoImages(file); }
bool DrawsPictures() { return false; }
void DrawContactSheet(const std::filesystem::path& file, const std::vector<SheetCell>&, int, int) {
  NoImages(file);
}

struct LottiePlayer::Animation {};
LottiePlayer::LottiePlayer(const std::string&) {
  throw LottiePlayerError("this build has no Lottie player (rlottie)");
}
LottiePlayer::~LottiePlayer() = default;
double LottiePlayer::FrameRate() const { return 0; }
std::size_t LottiePlayer::TotalFrames() const { return 0; }
Image LottiePlayer::Render(std::size_t, int, int) const { return {}; }

}  // namespace refhost::output
#endif
