// Fails the build when a record, a suite slot or a suite version of the host
// contract is not where the host puts it. The assertions are generated from
// host_layout.json, a copy of the host's own numbers, for the build's layout.
#include "host_layout_assertions.h"
