#include "lottie_train_demo.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "lottie_command.h"
#include "refhost/output/atomic_file.h"

namespace thimbleroute_cli {

int LottieTrainDemo(const std::filesystem::path& dir, const std::filesystem::path& module,
                    bool progress, std::ostream& out, std::ostream& err) {
  LottieOptions lottie;
  lottie.input = dir / "road-and-cars.json";
  lottie.path = "Road/Group 1/Path 1";
  lottie.followers = {"Car", "Car 2", "Car 3"};
  lottie.spacing = 30;
  lottie.offsets = {"0=0", "119=540"};  // a lap and a half
  lottie.turn = 90;  // the cars are drawn facing right
  lottie.orient = "flip";
  lottie.trail = true;
  lottie.preview = dir;
  lottie.module = module;
  lottie.progress = progress;
  out << "Lottie train: thimbleroute-host lottie " << lottie.input.string() << " --path \""
      << lottie.path << "\" --follower Car,\"Car 2\",\"Car 3\" --spacing 30 --offset "
      << "0=0,119=540 --turn 90 --orient flip --trail --preview " << dir.string() << "\n";
  try {
    // The road file with the road closed into an oval, which the cars run round
    // clockwise (leftwards along its bottom), and the car twice more, each just
    // below the one before.
    std::ifstream in(THIMBLEROUTE_DEMO_LOTTIE);
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
    nlohmann::ordered_json& layers = doc["layers"];
    layers[1]["shapes"][0]["it"][0]["ks"]["k"] = {
        {"c", true},
        {"v", {{-250, 0}, {0, -120}, {250, 0}, {0, 120}}},
        {"i", {{0, 66}, {-138, 0}, {0, -66}, {138, 0}}},
        {"o", {{0, -66}, {138, 0}, {0, 66}, {-138, 0}}}};
    int next_index = 0;
    for (const auto& layer : layers) next_index = std::max(next_index, layer.value("ind", 0));
    for (int n = 2; n <= 3; ++n) {
      nlohmann::ordered_json car = layers[0];
      car["nm"] = "Car " + std::to_string(n);
      car["ind"] = ++next_index;
      layers.insert(layers.begin() + (n - 1), std::move(car));
    }
    refhost::output::WriteTextAtomically(lottie.input, doc.dump(1) + "\n");
  } catch (const std::exception& e) {
    err << "thimbleroute-host: error: " << e.what() << "\n";
    return EXIT_FAILED;
  }
  return LottieCommand(lottie, out, err);
}

}  // namespace thimbleroute_cli
