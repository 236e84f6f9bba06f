// How many processors gRPC sizes itself for, in statically linked plugins.
//
// gRPC starts thread pools, completion-queue threads and per-processor shards
// for every processor of the machine (on a 16-way machine: two dozen threads
// before the first call). A plugin serves one host over one connection, and
// the start-up waits for all of those threads, so the link redirects gRPC's
// two processor queries here (-Wl,--wrap, see cmake/TarvenixPlugin.cmake).
// Both answers are capped together: gRPC indexes per-processor arrays, sized
// by the count, with the current processor's number.
extern "C" {

unsigned __real_gpr_cpu_num_cores(void);
unsigned __real_gpr_cpu_current_cpu(void);

namespace {
constexpr unsigned kMaxCores = 4;
}

unsigned __wrap_gpr_cpu_num_cores(void) {
  unsigned const cores = __real_gpr_cpu_num_cores();
  return cores < kMaxCores ? cores : kMaxCores;
}

unsigned __wrap_gpr_cpu_current_cpu(void) { return __real_gpr_cpu_current_cpu() % __wrap_gpr_cpu_num_cores(); }

}  // extern "C"
