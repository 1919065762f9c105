/*
 * Checks four start-up pieces. The first is the rule for when an updater counts as configured,
 * both on parsed JSON and on the shipped context. The second is the JSON round trip of saved
 * window states and the test for whether a window still has a corner on a monitor. The third is
 * how a context builder is run on its own thread, and the fourth is how `prepareProcess` repairs
 * closed standard streams. The death tests run their body in a forked child and judge only its
 * exit status and stderr, so a crash there cannot end the test binary.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app_config.h"
#include "embedded.h"
#include "lib/process.h"
#include "lib/window_state.h"

namespace qv {
namespace {

// Each plugins text is parsed and judged on its own. Only a string at `updater.pubkey` with at
// least one non-whitespace character passes, and surrounding spaces as in " key " are allowed. A
// blank or tab-and-newline string fails, as do a number and an `updater` that is a plain string
// instead of an object.
TEST(UpdaterConfigured, OnlyANonBlankStringKey) {
  const struct {
    const char* plugins;
    bool expected;
  } cases[] = {
      {"{}", false},
      {R"({"updater":{}})", false},
      {R"({"updater":{"pubkey":"   "}})", false},
      {R"({"updater":{"pubkey":"\t\n"}})", false},
      {R"({"updater":{"pubkey":42}})", false},
      {R"({"updater":"pubkey"})", false},
      {R"({"updater":{"pubkey":"k"}})", true},
      {R"({"updater":{"pubkey":" key "}})", true},
  };
  // The raw plugins text is streamed into the failure message, so a failing case names its input.
  for (const auto& c : cases) EXPECT_EQ(config::updaterConfigured(nlohmann::json::parse(c.plugins)), c.expected) << c.plugins;
  // The shipped configuration has no updater.
  const config::AppContext context = config::buildAppContext(config::embeddedAssets(), config::embeddedPolicy());
  EXPECT_FALSE(config::updaterConfigured(context.plugins));
  // The embedded package description is pinned to exactly 75 bytes, so any edit to that text fails
  // here.
  EXPECT_EQ(context.package.description.size(), 75u);
}

TEST(WindowStates, ReadTolerantlyAndWriteEveryMember) {
  shell::WindowState state;
  state.width = 1100;
  state.height = 700;
  state.x = -20;
  state.y = 40;
  state.prev_x = 5;
  state.prev_y = 6;
  state.maximized = true;
  state.visible = false;
  state.decorated = false;
  state.fullscreen = true;
  // The expected text fixes both the member order and the output of every member, including false
  // booleans. Comparing the parsed result with `state` then needs `WindowState` equality over all
  // ten members.
  const std::string text = shell::serializeWindowStates({{"main", state}});
  EXPECT_EQ(text,
            R"({"main":{"width":1100,"height":700,"x":-20,"y":40,"prev_x":5,"prev_y":6,"maximized":true,)"
            R"("visible":false,"decorated":false,"fullscreen":true}})");
  EXPECT_EQ(shell::parseWindowStates(text).at("main"), state);

  // "width" has the wrong type and reads as 0, while "height" is still taken. "other" is not an
  // object and is dropped, which leaves one entry, and the missing `visible` defaults to true.
  const auto partial = shell::parseWindowStates(R"({"main":{"width":"wide","height":500},"other":3})");
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_EQ(partial.at("main").width, 0);
  EXPECT_EQ(partial.at("main").height, 500);
  EXPECT_TRUE(partial.at("main").visible);
  // Input that is not JSON gives an empty map rather than an exception.
  EXPECT_TRUE(shell::parseWindowStates("not json").empty());
}

TEST(WindowStates, PositionNeedsACornerOnAMonitor) {
  // Each rectangle is x, y, width, height. The second monitor spans x 1920 to 3200, so a window
  // starting at 3200 lies just past it. The window at -1360 with width 1360 ends at x = 0, where
  // the first monitor begins, and that is expected not to count.
  const std::vector<shell::Rect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  const struct {
    shell::Rect window;
    bool expected;
  } cases[] = {
      {{100, 100, 1360, 880}, true},
      {{-1300, -800, 1360, 880}, true},   // only the bottom-right corner is on screen
      {{-1360, 100, 1360, 880}, false},   // just left of the first monitor
      {{3200, 0, 800, 600}, false},       // right of the second monitor
      {{2500, 1000, 400, 400}, true},     // on the second monitor only
      {{5000, 5000, 100, 100}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::cornerOnMonitor(c.window, monitors), c.expected) << c.window.x << "," << c.window.y;
  }
  // With no monitors, no corner can be on one.
  EXPECT_FALSE(shell::cornerOnMonitor({0, 0, 10, 10}, {}));
}

// The thrown exception must become exit status 101 with exactly one stderr line, which is the
// fixed prefix plus the exception text, and nothing else.
TEST(ProcessStart, AFailingContextStopsWithStatus101) {
  EXPECT_EXIT(shell::runOnContextThread([] { throw std::runtime_error("bad settings"); }),
              ::testing::ExitedWithCode(101),
              "^the generated application context panicked during creation: bad settings\n$");
}

TEST(ProcessStart, ContextBuildRunsOnItsOwnLargeStack) {
  std::size_t stack = 0;
  // The stack size is read inside the lambda, and the check after the call relies on
  // `runOnContextThread` having finished that work before it returns. `pthread_getattr_np` is a
  // glibc extension.
  shell::runOnContextThread([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  });
  EXPECT_GE(stack, shell::CONTEXT_STACK_SIZE);
}

TEST(ProcessStart, ClosedStandardStreamsAreReopened) {
  // The body runs in the child. If closing stdin and stdout were not undone, `F_GETFD` would
  // return -1. If SIGPIPE were not ignored, writing to the pipe whose reader is closed would kill
  // the child by signal instead of failing with EPIPE, and `ExitedWithCode(0)` would reject that.
  // Exit 3 marks a pipe that could not be created, and `_Exit` leaves without running exit
  // handlers.
  EXPECT_EXIT(
      {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        shell::prepareProcess();
        const bool reopened = ::fcntl(STDIN_FILENO, F_GETFD) != -1 && ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
        // Writing to a closed pipe is an error, not a fatal signal.
        int fds[2];
        if (::pipe(fds) != 0) std::_Exit(3);
        ::close(fds[0]);
        const bool pipeError = ::write(fds[1], "x", 1) == -1 && errno == EPIPE;
        std::_Exit(reopened && pipeError ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qv
