/*
 * Runs a follow request through LottieCommand into a working folder of its own and hands the
 * written copy back as bytes in the result. The format comes from the request or, when that is
 * empty, from the input. Any exception empties the result and leaves only its message as the
 * refusal.
 */
#include "lottie_follow_run.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "commands.h"
#include "lottie_command.h"
#include "refhost/lottie/dotlottie_package.h"
#include "working_folder.h"

namespace thimbleroute_cli {

namespace lottie = refhost::lottie;

lottie::LottieFollowResult RunLottieFollow(const lottie::LottieFollowRequest& request,
                                           const std::filesystem::path& input,
                                           const std::filesystem::path& module) {
  lottie::LottieFollowResult result;
  result.format = request.format;
  // No format given: a .lottie package is written back as "lottie", any other input as "json".
  if (result.format.empty()) {
    result.format = lottie::DotLottiePackage::IsPackage(input) ? "lottie" : "json";
  } else if (result.format != "json" && result.format != "lottie") {
    result.refusal = "format " + request.format + ": write json or lottie";
    return result;
  }
  try {
    const WorkingFolder folder("thimbleroute-follow");
    LottieOptions options;
    // The request's own fields are copied in first, so the input, module and output set after it
    // are not overwritten.
    static_cast<lottie::LottieFollowRequest&>(options) = request;
    options.input = input;
    options.module = module;
    options.out = folder.Path() / (input.stem().string() + "-follow." + result.format);
    std::ostringstream out, err;
    if (LottieCommand(options, out, err, &result) != EXIT_OK) return result;
    std::ifstream written(*options.out, std::ios::binary);
    result.output.assign(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
    // Reading to the end sets eof, so good() being false is expected there; only a failure that
    // stops short of the end is an error.
    if (!written.good() && !written.eof())
      throw std::runtime_error("cannot read " + options.out->string());
  } catch (const std::exception& e) {
    // Clears any partial output or notes, so a failed run carries the refusal alone.
    result = {};
    result.refusal = e.what();
  }
  return result;
}

}  // namespace thimbleroute_cli
