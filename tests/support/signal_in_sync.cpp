// Preloaded into zolt by an end-to-end test: fsync sends the process SIGTERM before it syncs,
// as a kill that comes while a save waits on the disk would.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int fsync(int fd) {
  ::kill(::getpid(), SIGTERM);
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
