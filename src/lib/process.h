// Process start: the standard streams, SIGPIPE, the configuration built on a
// thread of its own, and the fatal stops with their messages.
#pragma once

#include <functional>
#include <string_view>

namespace qv::shell {

inline constexpr int FATAL_EXIT_STATUS = 101;
inline constexpr std::size_t CONTEXT_STACK_SIZE = 8 * 1024 * 1024;

// Reopens any closed standard stream on /dev/null and ignores SIGPIPE, so a
// write to a closed pipe is reported to the writer as an error. The process
// keeps its own name.
void prepareProcess();

// Writes the message as one line to standard error and exits with status 101.
[[noreturn]] void fatal(std::string_view message);

// Starts a detached thread running `body`; stops the process with "failed to
// spawn thread" when the thread cannot be created.
void spawnDetached(std::function<void()> body);

// Runs `build` on a thread with an 8 MiB stack and waits for it. Stops the
// process when the thread cannot be created ("unable to create thread with 8MiB
// stack") or when `build` throws (one line saying that the generated
// application context panicked during creation).
void runOnContextThread(const std::function<void()>& build);

}  // namespace qv::shell
