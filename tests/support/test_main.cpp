// The test program's main: GoogleTest's, with the leak check run before exit.
//
// rlottie keeps a pool of rasteriser threads that a static destructor joins at
// exit. LeakSanitizer's own check at exit comes after that, while those threads
// are still being torn down, and now and then its tracer crashes on one of them
// ("Tracer caught signal 11"), failing a run whose tests all passed. Run here, after
// the tests and before any static destructor, the check finds the same leaks (what
// globals still hold is reachable either way) with every thread alive and parked.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define THIMBLEROUTE_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define THIMBLEROUTE_LEAK_CHECK 1
#endif
#endif

#ifdef THIMBLEROUTE_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

#ifdef THIMBLEROUTE_LEAK_CHECK
// Fontconfig keeps its font caches for the life of the process and stores them
// with offsets a leak checker cannot follow; the pictures give them back at exit
// (an atexit handler), which is after this check.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
#ifdef THIMBLEROUTE_LEAK_CHECK
  // Ends the program with LeakSanitizer's exit code if anything leaked; the
  // check at exit then does not run again.
  __lsan_do_leak_check();
#endif
  return result;
}
