// Memory handles, served both as utility callbacks and as "PF Handle Suite" (version 1
// on a 32-bit host, 2 on a 64-bit one). A lock lasts at most to the end of a command.
#include <string>

#include "lent_routes.h"
#include "refhost/host_calls.h"
#include "serve.h"

namespace refhost {

namespace {

// The trace shows a handle result by the host's name for it, not its address; NewHandle uses this
// to record what it returns.
nlohmann::json HandleJson(Host& host, PF_Handle handle) { return host.HandleName(handle); }

// A handle the module passes in must be one the host made and has not disposed.
bool CheckLive(Host& host, PF_Handle handle, const char* call) {
  // Lock, unlock, dispose and size calls check the handle here first. A disposed handle gets a
  // violation that names it. An unknown handle, or any other state, gets the "never made"
  // violation. The caller then falls back to its default result.
  switch (host.handles.StateOf(handle)) {
    case HandleTable::State::LIVE: return true;
    case HandleTable::State::DISPOSED:
      host.ledger.Violation(std::string(call) + " of disposed handle " + host.HandleName(handle));
      return false;
    case HandleTable::State::UNKNOWN:
    default:
      host.ledger.Violation(std::string(call) + " of a handle the host never made");
      return false;
  }
}

// Size is a template parameter because the two routes take different size types: the utility
// callbacks use A_u_longlong and the suite uses A_HandleSize. Route only tags the trace with the
// way the call came in. nullptr is the result if the call is not served.
template <Route via, class Size>
PF_Handle NewHandle(Size size) {
  return ServeValueCall<PF_Handle>(
      host_call::host_new_handle, nullptr,
      [&] {
        return WithRoute(via, {{"size", size}});
      },
      [&](Host& host) { return host.handles.New(size); }, HandleJson);
}

template <Route via>
void* LockHandle(PF_Handle handle) {
  return ServeValueCall<void*>(
      host_call::host_lock_handle, nullptr,
      [&] {
        // The arguments lambda receives no Host, so it names the handle through Host::Current().
        return WithRoute(via, {{"handle", Host::Current()->HandleName(handle)}});
      },
      [&](Host& host) -> void* {
        // The block pointer comes only from a live handle. The trace records just whether a block
        // was returned, never its address.
        return CheckLive(host, handle, host_call::host_lock_handle) ? host.handles.Lock(handle)
                                                                    : nullptr;
      },
      [](Host&, void* block) { return block != nullptr ? nlohmann::json("block") : nullptr; });
}

template <Route via>
void UnlockHandle(PF_Handle handle) {
  ServeGiveBackCall(
      host_call::host_unlock_handle,
      [&] {
        return WithRoute(via, {{"handle", Host::Current()->HandleName(handle)}});
      },
      [&](Host& host) -> PF_Err {
        // The callback returns void, so a refused unlock cannot report an error. PF_Err_NONE is
        // returned and the ledger alone records the fault.
        if (!CheckLive(host, handle, host_call::host_unlock_handle)) return PF_Err_NONE;
        // Unlocking a handle that is not locked is refused here, so the lock count never goes
        // below zero.
        if (host.handles.LockCount(handle) == 0) {
          host.ledger.Violation("host_unlock_handle of handle " + host.HandleName(handle) +
                                ", which is not locked");
          return PF_Err_NONE;
        }
        host.handles.Unlock(handle);
        return PF_Err_NONE;
      });
}

template <Route via>
void DisposeHandle(PF_Handle handle) {
  ServeGiveBackCall(
      host_call::host_dispose_handle,
      [&] {
        return WithRoute(via, {{"handle", Host::Current()->HandleName(handle)}});
      },
      [&](Host& host) -> PF_Err {
        // Disposing a handle twice, or one the host never made, disposes nothing; only the
        // violation is recorded.
        if (CheckLive(host, handle, host_call::host_dispose_handle)) host.handles.Dispose(handle);
        return PF_Err_NONE;
      });
}

template <Route via, class Size>
Size HandleSize(PF_Handle handle) {
  return ServeValueCall<Size>(
      host_call::host_get_handle_size, 0,
      [&] {
        return WithRoute(via, {{"handle", Host::Current()->HandleName(handle)}});
      },
      [&](Host& host) -> Size {
        return CheckLive(host, handle, host_call::host_get_handle_size)
                   ? static_cast<Size>(host.handles.Size(handle))
                   : 0;
      },
      [](Host&, Size size) { return nlohmann::json(size); });
}

// The initializer is positional, so its order must match the fields of PF_HandleSuite1.
const PF_HandleSuite1 HANDLE_SUITE = {
    NewHandle<Route::SUITE, A_HandleSize>, LockHandle<Route::SUITE>, UnlockHandle<Route::SUITE>,
    DisposeHandle<Route::SUITE>, HandleSize<Route::SUITE, A_HandleSize>};

}  // namespace

void InstallHandleServices(Host& host) {
  PF_UtilCallbacks& utils = host.Utils();
  utils.host_new_handle = NewHandle<Route::UTILS, A_u_longlong>;
  utils.host_lock_handle = LockHandle<Route::UTILS>;
  utils.host_unlock_handle = UnlockHandle<Route::UTILS>;
  utils.host_dispose_handle = DisposeHandle<Route::UTILS>;
  utils.host_get_handle_size = HandleSize<Route::UTILS, A_u_longlong>;
  // The utility callbacks get the UTILS-route instances and the suite table holds the SUITE-route
  // ones. This lets the trace tell the two routes apart even though both reach the same handle
  // table.
  host.ServeSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &HANDLE_SUITE);
}

}  // namespace refhost
