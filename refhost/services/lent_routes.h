// The host lends some routines twice: as utility callbacks in in_data and as a
// suite's functions. Both ways share one trace name, so a fault planned for the
// name meets either; the trace's "via" says which way each call came.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace refhost {

enum class Route { UTILS, SUITE };

inline nlohmann::json WithRoute(Route via, nlohmann::json args) {
  args["via"] = via == Route::UTILS ? "utils" : "suite";
  return args;
}

// Why a format given to the host's sprintf is unsafe; empty when it is not.
std::string FormatFault(const char* format);

}  // namespace refhost
