#pragma once

#include <string>
#include <sys/types.h>

namespace qw {

// The window that shows the page view: an installed Chromium in app mode with
// a profile of its own for this run, or else the desktop's default browser.
class BrowserWindow {
 public:
  BrowserWindow() = default;
  virtual ~BrowserWindow();
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  // False when no browser could be started.
  bool open(const std::string& address);
  // Closes the app window this run started and removes its profile.
  void close();

 private:
  pid_t browser_ = -1;
  std::string profileDirectory_;
};

}  // namespace qw
