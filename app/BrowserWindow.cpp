/*
 * Starts and watches the window that shows the page view. open() looks for a Chromium on PATH and
 * starts it in app mode with a fresh temporary profile, falling back to xdg-open. watch() runs a
 * thread that waits for that Chromium to end and then calls the given callback. close() ends the
 * process and removes the profile. The flags closing_ and exited_ are shared between close() and
 * the watcher thread: they decide whether the callback runs and whether the process may still be
 * signalled.
 */
#include "app/BrowserWindow.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

extern char** environ;

namespace qw {

namespace {

// Searches each PATH entry in order and returns the first executable match, or "" when none is
// found. An empty entry means the current folder, as in "a::b" or a trailing ":". An unset PATH
// falls back to "/usr/bin:/bin".
std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // Using <= keeps the empty entry after a trailing colon: for "a:", start becomes 2, which equals
  // the size, and the last candidate is "./name".
  while (start <= directories.size()) {
    std::size_t end = directories.find(':', start);
    std::string directory = directories.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

// Starts a program with the default signal mask (the server blocks SIGINT and
// SIGTERM in its own threads) and its output appended to logFile (standard
// input from /dev/null); -1 when it cannot be started.
pid_t spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& logFile) {
  // The pointers refer into program and arguments, which outlive posix_spawn; the list ends with
  // the null pointer that execve requires.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // The log is opened with mode 0600 and in append mode, so output from several runs accumulates
  // in it. Standard error is then duplicated onto the same log.
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  int failed = posix_spawn(&pid, program.c_str(), &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  return failed ? -1 : pid;
}

}  // namespace

BrowserWindow::~BrowserWindow() { close(); }

bool BrowserWindow::open(const std::string& address, const std::string& logFile) {
  // The names are tried in this order. A name that is found but cannot be started has its profile
  // removed, and the next name is tried.
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
    std::string program = findProgram(name);
    if (program.empty()) continue;
    std::string profile = (std::filesystem::temp_directory_path() / "quillwork-window-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string in place. If the folder cannot be made, the loop
    // stops and falls through to xdg-open.
    if (!mkdtemp(profile.data())) break;
    std::vector<std::string> arguments = {"--app=" + address,
                                          "--start-fullscreen",
                                          "--user-data-dir=" + profile,
                                          "--no-first-run",
                                          "--no-default-browser-check",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync"};
    // Chromium refuses to run its sandbox as root, so root runs get this extra flag.
    if (getuid() == 0) arguments.push_back("--no-sandbox");
    browser_ = spawn(program, arguments, logFile);
    if (browser_ > 0) {
      profileDirectory_ = profile;
      return true;
    }
    std::filesystem::remove_all(profile);
  }
  // The xdg-open fallback leaves browser_ at -1, so watch() and close() do nothing for the browser
  // it opens.
  std::string opener = findProgram("xdg-open");
  return !opener.empty() && spawn(opener, {address}, logFile) > 0;
}

void BrowserWindow::watch(std::function<void()> onClosed) {
  // Does nothing when no Chromium was started or a watcher is already running.
  if (browser_ <= 0 || watcher_.joinable()) return;
  watcher_ = std::thread([this, onClosed = std::move(onClosed)] {
    auto started = std::chrono::steady_clock::now();
    // The process is reaped only after exited_ is set, so close() never
    // signals a process id that may already belong to another program.
    siginfo_t ended {};
    waitid(P_PID, static_cast<id_t>(browser_), &ended, WEXITED | WNOWAIT);
    exited_ = true;
    int status = 0;
    waitpid(browser_, &status, 0);
    // When close() caused the exit, the callback is skipped, so closing the window from the
    // program never stops the server a second time.
    if (closing_) return;
    // An exit within 3 seconds without status 0, for example no display, only prints a message,
    // and the server keeps running.
    bool failedAtOnce = std::chrono::steady_clock::now() - started < std::chrono::seconds(3) &&
                        !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (failedAtOnce) {
      std::cerr << "quillwork: the browser window could not be shown; open the address above" << std::endl;
      return;
    }
    onClosed();
  });
}

void BrowserWindow::close() {
  // closing_ is set first, so a watcher that wakes up from the kill below sees it and returns
  // without calling onClosed.
  closing_ = true;
  if (browser_ > 0) {
    if (!exited_) kill(browser_, SIGTERM);
    // The watcher reaps the process itself; without a watcher, the process is reaped here.
    if (watcher_.joinable())
      watcher_.join();
    else
      waitpid(browser_, nullptr, 0);
    // Clearing browser_ and the profile path means a second call, for example from the destructor,
    // does nothing more.
    browser_ = -1;
  }
  if (!profileDirectory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(profileDirectory_, ignored);
    profileDirectory_.clear();
  }
}

}  // namespace qw
