// orvexs-unit started as a program on a socket in the temporary folder, for
// tests that go through the real socket. It is ended with SIGTERM (then
// SIGKILL) whatever path the test takes, so no unit outlives its test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orvex::unit::testing {

class UnitProcess {
 public:
  explicit UnitProcess(std::vector<std::string> extraArgs, const std::string& name = "unit") {
    const std::string stem = "orvex_vu_" + std::to_string(::getpid()) + "_" + name;
    socketPath = (std::filesystem::temp_directory_path() / (stem + ".sock")).string();
    logPath = (std::filesystem::temp_directory_path() / (stem + ".log")).string();
    std::filesystem::remove(socketPath);
    std::vector<std::string> args = {ORVEX_UNIT_PATH, "--socket", socketPath};
    for (std::string& a : extraArgs) args.push_back(std::move(a));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, ORVEX_UNIT_PATH, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Ready once the socket is there; a unit that never gets there is ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat info;
    while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
      if (::stat(socketPath.c_str(), &info) == 0) {
        ready = true;
        break;
      }
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~UnitProcess() {
    stop();
    std::filesystem::remove(logPath);
    std::filesystem::remove(socketPath);
  }
  UnitProcess(const UnitProcess&) = delete;
  UnitProcess& operator=(const UnitProcess&) = delete;

  // Ends the unit with SIGTERM, SIGKILL after five seconds. The exit status,
  // or -1 when it had to be killed or was not running.
  int stop() {
    if (pid <= 0) return exitStatus;
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitStatus;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    pid = -1;
    exitStatus = -1;
    return exitStatus;
  }
  // Whether the process has ended by itself (an unplug), within `seconds`.
  bool endsWithin(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pid <= 0;
  }
  std::string log() const {
    std::ifstream in(logPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string unitOption() const { return "socket:" + socketPath; }

  std::string socketPath;
  std::string logPath;
  bool ready = false;

 private:
  pid_t pid = -1;
  int exitStatus = -1;
};

}  // namespace orvex::unit::testing
