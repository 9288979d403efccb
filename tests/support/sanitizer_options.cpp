// Options of the sanitizers the test program is built with, built into it so
// that a run by hand behaves as a run under CTest.
//
// AddressSanitizer (GCC 12's, with glibc 2.36) follows the threads' dynamic TLS
// blocks through its interception of __tls_get_addr, and now and then records
// a static block as a dynamic one at a bogus address. Whether it does depends on
// how the process's first stack is laid out (the program's own path is on it): a
// run started by one path passes where the same run started by another fails.
// The leak check then reads that address and its tracer crashes ("Tracer caught
// signal 11"), failing a run whose tests all passed. The tracking adds nothing
// here: every library with thread-local data is loaded at start-up, so its
// blocks are static TLS, which the leak check scans with each thread, and the
// module, the one library loaded later, has none.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
