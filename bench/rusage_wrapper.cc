// Stands where Terraform expects the plugin and records what the plugin
// itself costs: it starts the program named by TARVENIX_BENCH_PLUGIN with
// the same arguments and environment, leaves it stdin, stdout (the handshake
// line goes straight to Terraform) and stderr, passes on the signals a host
// sends, reaps it and appends one line to the file named by
// TARVENIX_BENCH_RUSAGE:
//
//   <pid> <user CPU s> <system CPU s> <peak RSS KiB> <exit status>
//
// then exits as the plugin did. The plugin is started with posix_spawn, so
// its peak RSS is its own and holds no page of this process.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern char** environ;

namespace {

pid_t child = -1;

void forward(int signal) {
  if (child > 0) ::kill(child, signal);
}

double seconds(timeval const& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

int main(int, char** argv) {
  char const* plugin = std::getenv("TARVENIX_BENCH_PLUGIN");
  char const* record = std::getenv("TARVENIX_BENCH_RUSAGE");
  if (plugin == nullptr || record == nullptr) {
    std::fprintf(stderr, "rusage_wrapper: set TARVENIX_BENCH_PLUGIN and TARVENIX_BENCH_RUSAGE\n");
    return 2;
  }

  struct sigaction action {};
  action.sa_handler = forward;
  ::sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signal, &action, nullptr);

  argv[0] = const_cast<char*>(plugin);
  if (int error = ::posix_spawn(&child, plugin, nullptr, nullptr, argv, environ); error != 0) {
    std::fprintf(stderr, "rusage_wrapper: cannot start %s: %s\n", plugin, std::strerror(error));
    return 1;
  }

  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "rusage_wrapper: wait4: %s\n", std::strerror(errno));
      return 1;
    }
  }

  // One write of a whole line with O_APPEND: the processes of one command
  // may end together.
  char line[160];
  int const length = std::snprintf(line, sizeof line, "%d %.6f %.6f %ld %d\n", static_cast<int>(child),
                                   seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss, status);
  if (int fd = ::open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); fd >= 0) {
    (void)!::write(fd, line, static_cast<size_t>(length));
    ::close(fd);
  }

  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    ::raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
