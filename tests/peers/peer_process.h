// A peer program (tests/peers/) started by a GUI test as another program on the same display, with its standard
// input and output on pipes of the test. A thread of its own reads what the peer prints and wakes the main loop for
// each line and for the end of the output, so the test waits on those events while its loop serves the display (a
// peer that reads the clipboard this process owns needs that loop to run). Closing the peer's input is how a test
// tells a peer that serves something until told to end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/threads.h"
#include "platform/ui/main_loop.h"

extern char** environ;

namespace ht {

class TPeerProcess {
 public:
  TPeerProcess(const std::string& Program, const std::vector<std::string>& Args) {
    // A peer that ended before it was told must not end the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    // Close-on-exec: a second peer started while this one runs must not hold this one's pipes open.
    if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> all{Program};
    all.insert(all.end(), Args.begin(), Args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    FIn = in[1];
    const int outFd = out[0];
    if (rc != 0) {
      FPid = 0;
      close(FIn);
      close(outFd);
      throw std::runtime_error("cannot start " + Program);
    }
    FReader = std::thread([this, outFd] { ReadOutput(outFd); });
  }
  ~TPeerProcess() {
    CloseInput();
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
    FReader.join();  // the output ends with the peer
    RemoveQueuedEvents(this);
  }
  TPeerProcess(const TPeerProcess&) = delete;
  TPeerProcess& operator=(const TPeerProcess&) = delete;

  // The next line the peer prints, running the main loop meanwhile; nullopt when its output ends first or
  // TimeoutMs pass.
  std::optional<std::string> WaitLine(Cardinal TimeoutMs = 20000) {
    HtRunMainLoopUntil([this] {
      std::lock_guard<std::mutex> lock(FLock);
      return !FLines.empty() || FEnded;
    }, TimeoutMs);
    std::lock_guard<std::mutex> lock(FLock);
    if (FLines.empty()) return std::nullopt;
    std::string line = std::move(FLines.front());
    FLines.pop_front();
    return line;
  }
  // Runs the main loop until the peer's output ends and returns its exit code; -1 when it was killed by a signal or
  // was still running after TimeoutMs.
  int WaitExit(Cardinal TimeoutMs = 20000) {
    const bool ended = HtRunMainLoopUntil([this] {
      std::lock_guard<std::mutex> lock(FLock);
      return FEnded;
    }, TimeoutMs);
    if (!ended || FPid <= 0) return -1;
    int status = 0;
    const pid_t pid = FPid;
    FPid = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Tells the peer to end (its input ends), then waits for it as WaitExit does.
  int Finish(Cardinal TimeoutMs = 20000) {
    CloseInput();
    return WaitExit(TimeoutMs);
  }

 private:
  void CloseInput() {
    if (FIn >= 0) close(FIn);
    FIn = -1;
  }
  void ReadOutput(int Fd) {
    std::string partial;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(Fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      std::lock_guard<std::mutex> lock(FLock);
      if (n <= 0) {
        if (!partial.empty()) FLines.push_back(std::move(partial));
        FEnded = true;
      } else {
        for (ssize_t i = 0; i < n; ++i) {
          if (buffer[i] != '\n') {
            partial += buffer[i];
            continue;
          }
          FLines.push_back(std::move(partial));
          partial.clear();
        }
      }
      // An empty call wakes the main loop, which then asks the waiting test's question again.
      QueueToMainThread([] {}, this);
      if (FEnded) break;
    }
    close(Fd);
  }

  pid_t FPid = 0;
  int FIn = -1;
  std::mutex FLock;
  std::deque<std::string> FLines;
  bool FEnded = false;
  std::thread FReader;
};

}  // namespace ht
