/*
 * Turns values from the module into text: version numbers, flag sets, error messages, parameter
 * types and parameter defaults. FlagsText, FixedText and Text are shared helpers for the public
 * functions.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

namespace thimbleroute_cli {

namespace {

// Each listed name whose bit is set is written in list order and its bits are cleared, so leftover
// bits appear once as hex at the end. Example: two named bits plus 0x100 give "A | B | 0x100". No
// bits at all give "none".
std::string FlagsText(A_long flags, const std::vector<std::pair<A_long, const char*>>& names) {
  std::string text;
  auto bits = static_cast<A_u_long>(flags);
  for (const auto& [bit, name] : names) {
    if ((bits & static_cast<A_u_long>(bit)) != 0) {
      text += (text.empty() ? "" : " | ") + std::string(name);
      bits &= ~static_cast<A_u_long>(bit);
    }
  }
  if (bits != 0) {
    char rest[16];
    std::snprintf(rest, sizeof rest, "0x%x", static_cast<unsigned>(bits));
    text += (text.empty() ? "" : " | ") + std::string(rest);
  }
  return text.empty() ? "none" : text;
}

// A 16.16 fixed-point number with `decimals` places.
std::string FixedText(PF_Fixed value, int decimals) {
  char text[32];
  // Divides by 65536, so 0x18000 with one decimal prints as 1.5.
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value) / 65536.0);
  return text;
}

// The host's texts are the module's; a missing one is shown as empty.
std::string Text(const A_char* text) { return text == nullptr ? std::string() : std::string(text); }

}  // namespace

// Unpacks fixed bit fields: three bits from bit 19, four from bit 15, four from bit 11, two from
// bit 9 choosing the stage, and nine at the bottom for the build. Two bits keep the STAGES index
// within its four entries. Example: 1<<19 | 2<<15 | 3<<11 | 3<<9 | 5 gives "1.2.3 release build
// 5".
std::string VersionText(A_u_long version) {
  static const char* const STAGES[] = {"develop", "alpha", "beta", "release"};
  char text[64];
  std::snprintf(
      text, sizeof text, "%u.%u.%u %s build %u", static_cast<unsigned>((version >> 19) & 0x7u),
      static_cast<unsigned>((version >> 15) & 0xFu), static_cast<unsigned>((version >> 11) & 0xFu),
      STAGES[(version >> 9) & 0x3u], static_cast<unsigned>(version & 0x1FFu));
  return text;
}

std::string OutFlagsText(PF_OutFlags flags) {
  return FlagsText(flags, {{PF_OutFlag_USE_OUTPUT_EXTENT, "PF_OutFlag_USE_OUTPUT_EXTENT"},
                           {PF_OutFlag_DISPLAY_ERROR_MESSAGE, "PF_OutFlag_DISPLAY_ERROR_MESSAGE"},
                           {PF_OutFlag_REFRESH_UI, "PF_OutFlag_REFRESH_UI"},
                           {PF_OutFlag_DEEP_COLOR_AWARE, "PF_OutFlag_DEEP_COLOR_AWARE"},
                           {PF_OutFlag_SEND_UPDATE_PARAMS_UI, "PF_OutFlag_SEND_UPDATE_PARAMS_UI"}});
}

std::string OutFlags2Text(PF_OutFlags2 flags) {
  return FlagsText(flags, {{PF_OutFlag2_SUPPORTS_SMART_RENDER, "PF_OutFlag2_SUPPORTS_SMART_RENDER"},
                           {PF_OutFlag2_FLOAT_COLOR_AWARE, "PF_OutFlag2_FLOAT_COLOR_AWARE"}});
}

std::string PluginErrorText(const std::string& command, PF_Err err, const PF_OutData& out_data) {
  std::string message;
  // The module's message is used only when it set PF_OutFlag_DISPLAY_ERROR_MESSAGE; otherwise the
  // text has the command and the code alone.
  if ((out_data.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0) {
    // return_msg may lack its terminator if the plug-in misbehaved: read at most its size.
    message.assign(out_data.return_msg, strnlen(out_data.return_msg, sizeof out_data.return_msg));
  }
  return PluginErrorText(command, err, message);
}

std::string PluginErrorText(const std::string& command, PF_Err err,
                            const std::string& shown_message) {
  // Example: "render failed with error 5: Bad input", or with no message just "render failed with
  // error 5".
  std::string text = command + " failed with error " + std::to_string(err);
  if (!shown_message.empty()) text += ": " + shown_message;
  return text;
}

std::string ParamTypeText(PF_ParamType type) {
  switch (type) {
    case PF_Param_LAYER: return "layer";
    case PF_Param_SLIDER: return "slider";
    case PF_Param_FIX_SLIDER: return "fixed slider";
    case PF_Param_ANGLE: return "angle";
    case PF_Param_CHECKBOX: return "checkbox";
    case PF_Param_COLOR: return "color";
    case PF_Param_POINT: return "point";
    case PF_Param_POPUP: return "popup";
    case PF_Param_CUSTOM: return "custom";
    case PF_Param_NO_DATA: return "no data";
    case PF_Param_FLOAT_SLIDER: return "float slider";
    case PF_Param_ARBITRARY_DATA: return "arbitrary data";
    case PF_Param_PATH: return "path";
  }
  // A type outside the listed cases is shown by its number.
  return "type " + std::to_string(type);
}

std::string ParamDefaultText(const PF_ParamDef& def) {
  std::ostringstream out;
  const PF_ParamDefUnion& u = def.u;
  switch (def.param_type) {
    case PF_Param_PATH:
      // A default path id of 0 is shown as none.
      if (u.path_d.dephault == 0) {
        out << "none";
      } else {
        out << "path " << u.path_d.dephault;
      }
      break;
    case PF_Param_FIX_SLIDER: {
      const bool percent = (u.fd.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
      // Decimal places come from the slider's precision, limited to 0 to 6. The valid range is
      // always shown without decimals.
      const int places = std::max<int>(0, std::min<int>(u.fd.precision, 6));
      out << FixedText(u.fd.dephault, places) << (percent ? " %" : "") << " ("
          << FixedText(u.fd.valid_min, 0) << " to " << FixedText(u.fd.valid_max, 0) << ")";
      break;
    }
    case PF_Param_ANGLE: out << FixedText(u.ad.dephault, 1) << " degrees"; break;
    case PF_Param_POINT:
      // The default is in per cent of the layer's size.
      out << FixedText(u.td.x_dephault, 0) << " %, " << FixedText(u.td.y_dephault, 0)
          << " % of the layer";
      break;
    case PF_Param_CHECKBOX:
      out << (u.bd.dephault != 0 ? "on" : "off");
      if (!Text(u.bd.u.nameptr).empty())
        out << ", beside the box \"" << Text(u.bd.u.nameptr) << "\"";
      break;
    case PF_Param_POPUP: {
      std::vector<std::string> items;
      std::string all = Text(u.pd.u.namesptr);
      // Splits the names at each '|'. An empty or missing text yields one empty item, and two bars
      // in a row yield an empty item between them.
      for (std::size_t start = 0;;) {
        std::size_t bar = all.find('|', start);
        items.push_back(
            all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
      }
      out << "item " << u.pd.dephault;
      // The default is 1-based. It names an item only when it lies between 1 and the number of
      // items split out, which may differ from num_choices.
      if (u.pd.dephault >= 1 && static_cast<std::size_t>(u.pd.dephault) <= items.size()) {
        out << " \"" << items[static_cast<std::size_t>(u.pd.dephault) - 1] << "\"";
      }
      out << " of " << u.pd.num_choices << ":";
      for (const std::string& item : items) out << " \"" << item << "\"";
      break;
    }
    case PF_Param_COLOR: {
      char text[16];
      std::snprintf(text, sizeof text, "#%02x%02x%02x", u.cd.dephault.red, u.cd.dephault.green,
                    u.cd.dephault.blue);
      out << text;
      // Alpha is shown only when the colour is not fully opaque (255).
      if (u.cd.dephault.alpha != 255) out << " alpha " << static_cast<int>(u.cd.dephault.alpha);
      break;
    }
    // Any other type has no default to show.
    default: out << "-"; break;
  }
  return out.str();
}

}  // namespace thimbleroute_cli
