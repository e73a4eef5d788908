#pragma once

namespace lorvik {

// The start-up's stages, timed for the start-up benchmark. With LORVIK_START_TRACE set in the
// environment each call writes one line to standard error:
//
//   start-trace <wall-clock microseconds> <stage>
//
// which the benchmark sets against the moment it started the process. Without the variable a call
// costs one test of a flag read once.
void traceStart(const char *stage);

} // namespace lorvik
