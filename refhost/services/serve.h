// How every host callback runs: find the host, count the call against the fault
// plan, check its effect reference, do the work, record it in the trace. A
// misbehaving module gets an error code and a violation on record, never a crash.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "refhost/machinery/host.h"

namespace refhost {

// How many host callbacks the running code is inside of: 0 while the module's own
// code runs within a command. Lets a harness tell the module's work (its heap
// allocations, its time) from the host's.
inline thread_local int serving_depth = 0;

class ServingScope {
 public:
  ServingScope() { ++serving_depth; }
  ~ServingScope() { --serving_depth; }
  ServingScope(const ServingScope&) = delete;
  ServingScope& operator=(const ServingScope&) = delete;
};

// Whether the code running now is the module's own, inside a command.
inline bool ModuleCodeRunning() { return serving_depth == 0 && Host::Current() != nullptr; }

// Records one call in the trace. Kept out of line and out of the way: the JSON of
// the arguments is much code that runs only while tracing, and the callbacks
// themselves stay small for the module's calls when it does not.
template <class ArgsFn, class ResultFn>
[[gnu::cold, gnu::noinline]] void RecordCall(Host& host, const char* call, ArgsFn& args,
                                             ResultFn& result, bool injected) {
  host.trace.Record({call, args(), result(), injected});
}

namespace serve_detail {

// Whether an injected fault stands in for the call's work, or only for its
// result (a give-back call does its work either way).
enum class FaultTakes { WORK, RESULT };

// The one course of every callback: find the host, count the call against the
// fault plan, do the work unless the fault stands in for it, then record the call
// while tracing. `no_host` answers a call made outside any command, `host_failed`
// one whose work threw, `faulted(code)` one the plan fails; `result_json(host,
// result)` gives what the trace shows as the result. Everything is inlined into
// each callback, so a call costs what its own checks and work cost.
template <FaultTakes takes, class T, class Faulted, class ArgsFn, class Body, class ResultJson>
T Serve(const char* call, T no_host, T host_failed, Faulted&& faulted, ArgsFn& args, Body& body,
        ResultJson&& result_json) {
  const ServingScope serving;
  Host* host = Host::Current();
  if (host == nullptr) return no_host;
  const std::optional<PF_Err> fault = host->faults.OnCall(call);
  T result = no_host;
  if (!fault || takes == FaultTakes::RESULT) {
    try {
      result = body(*host);
    } catch (const std::exception& e) {
      host->ledger.Violation(std::string(call) + ": host failed: " + e.what());
      result = host_failed;
    }
  }
  if (fault) result = faulted(*fault);
  if (host->trace.Enabled()) {
    // The host by value: a reference to the pointer would keep it in memory on the
    // path every untraced call takes.
    auto result_value = [host, &result, &result_json] {
      return nlohmann::json(result_json(*host, result));
    };
    RecordCall(*host, call, args, result_value, fault.has_value());
  }
  return result;
}

// The error-code calls answer a fault with its code, and trace the code.
struct FaultCode {
  PF_Err operator()(PF_Err code) const { return code; }
};
struct ErrorJson {
  nlohmann::json operator()(Host&, PF_Err err) const { return err; }
};

// The body behind a check of the effect reference: an unknown one is a violation.
template <class Body>
auto ForEffect(const char* call, PF_ProgPtr effect_ref, Body& body) {
  return [call, effect_ref, &body](Host& host) -> PF_Err {
    if (!host.IsEffectRef(effect_ref)) {
      host.ledger.Violation(std::string(call) + ": unknown effect_ref");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    return body(host);
  };
}

}  // namespace serve_detail

// Runs body(Host&) -> PF_Err. `args()` gives the call's arguments as JSON; it is
// evaluated after the body, so outputs can be included, and only while tracing.
template <class ArgsFn, class Body>
PF_Err ServeCall(const char* call, ArgsFn&& args, Body&& body) {
  using namespace serve_detail;
  return Serve<FaultTakes::WORK>(call, PF_Err{PF_Err_BAD_CALLBACK_PARAM},
                                 PF_Err{PF_Err_INTERNAL_STRUCT_DAMAGED}, FaultCode{}, args, body,
                                 ErrorJson{});
}

// For calls that give something back (releases, check-ins, disposals): the thing
// is taken back even when the call is made to fail, since a module can do nothing
// about a failed give-back but report it; only the result carries the fault.
template <class ArgsFn, class Body>
PF_Err ServeGiveBackCall(const char* call, ArgsFn&& args, Body&& body) {
  using namespace serve_detail;
  return Serve<FaultTakes::RESULT>(call, PF_Err{PF_Err_BAD_CALLBACK_PARAM},
                                   PF_Err{PF_Err_INTERNAL_STRUCT_DAMAGED}, FaultCode{}, args, body,
                                   ErrorJson{});
}

// The same with the effect reference checked first: an unknown one is a violation.
template <class ArgsFn, class Body>
PF_Err ServeEffectCall(const char* call, PF_ProgPtr effect_ref, ArgsFn&& args, Body&& body) {
  return ServeCall(call, args, serve_detail::ForEffect(call, effect_ref, body));
}

// A give-back call that names the effect: the reference is checked first.
template <class ArgsFn, class Body>
PF_Err ServeEffectGiveBackCall(const char* call, PF_ProgPtr effect_ref, ArgsFn&& args,
                               Body&& body) {
  return ServeGiveBackCall(call, args, serve_detail::ForEffect(call, effect_ref, body));
}

// For calls that give back a value instead of an error code (handles, blocks,
// numbers). An injected fault makes them give `on_fault` (null for pointers), as
// does a failure of the host itself.
template <class T, class ArgsFn, class Body, class ResultJson>
T ServeValueCall(const char* call, T on_fault, ArgsFn&& args, Body&& body,
                 ResultJson&& result_json) {
  return serve_detail::Serve<serve_detail::FaultTakes::WORK>(
      call, on_fault, on_fault, [on_fault](PF_Err) { return on_fault; }, args, body, result_json);
}

// Whether `id` is the plug-in id given at registration; a violation otherwise.
bool CheckPluginId(Host& host, AEGP_PluginID id, const char* call);

}  // namespace refhost
