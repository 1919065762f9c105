/*
 * Process-level start and stop helpers: repairing the standard streams and ignoring SIGPIPE, a
 * one-line fatal exit, and thread starts that turn their failures into that exit.
 */
#include "lib/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

namespace qv::shell {

void prepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Going up from 0, every lower standard stream is already open, so open normally returns fd
    // itself; dup2 only covers any other result.
    if (::fcntl(fd, F_GETFD) == -1) {
      const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
      }
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
}

void fatal(std::string_view message) {
  std::string line(message);
  line += '\n';
  // A failed write changes nothing: the process stops either way.
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  // _Exit skips atexit handlers and static destructors, so nothing else runs after the message.
  std::_Exit(FATAL_EXIT_STATUS);
}

void spawnDetached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  }
}

namespace {

struct ContextJob {
  const std::function<void()>* build;
  bool failed = false;
  std::string error;
};

// Exceptions are caught inside the thread because one escaping the start routine would end the
// process without the message. The job lives on the caller's stack, which the join in
// runOnContextThread keeps alive.
void* contextThread(void* argument) {
  auto* job = static_cast<ContextJob*>(argument);
  try {
    (*job->build)();
  } catch (const std::exception& error) {
    job->failed = true;
    job->error = error.what();
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

}  // namespace

void runOnContextThread(const std::function<void()>& build) {
  ContextJob job{&build, false, {}};
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, CONTEXT_STACK_SIZE) != 0 ||
      pthread_create(&thread, &attributes, &contextThread, &job) != 0) {
    fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  if (job.failed) {
    fatal(job.error.empty() ? "the generated application context panicked during creation"
                            : "the generated application context panicked during creation: " + job.error);
  }
}

}  // namespace qv::shell
