#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/BeanBridge.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace qw {

// The page view's server: the compiled-in page set and the bridge, on
// 127.0.0.1 only. Every request must carry the run's token (the cookie that
// index.htm?token= or a launch code sets, or the X-Quillwork-Token header)
// and a Host of 127.0.0.1 or localhost with the server's port; anything else
// gets 403. A POST must also come from the program's own pages: an Origin,
// when sent, is the server's own, and the body is JSON (or the request
// carries the token header), "application/octet-stream" for /upload, or a
// form posted to a page address, which answers the page and changes nothing.
// Those are bodies another origin cannot send without a preflight, which this
// server never grants. Bodies other than uploads are at most kMostBodyBytes.
// Bridge calls run one at a time under one lock, like the single UI thread.
// Reports written into the working directory are shown at "files/NAME".
class PageServer {
 public:
  static constexpr std::size_t kMostBodyBytes = 4 * 1024 * 1024;
  static constexpr std::size_t kMostUploadBytes = 200 * 1024 * 1024;
  // How long a launch code waits for the window that was given it.
  static constexpr std::chrono::seconds kLaunchLifetime{120};

  PageServer(BeanBridge& bridge, std::string token);
  virtual ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Binds 127.0.0.1:port, or any free port for 0, exclusively: false when
  // another socket (a second Quillwork) listens on it.
  bool bind(int port);
  // Serves until stop() or a closeWindow call.
  void run();
  void stop();

  int port() const { return port_; }
  const std::string& token() const { return token_; }
  // http://127.0.0.1:PORT/index.htm?token=TOKEN
  std::string address() const;
  // http://127.0.0.1:PORT/index.htm?launch=CODE for the window this run
  // opens: a new random code that sets the token cookie once, within its
  // lifetime, and is forgotten then; the token itself never appears on a
  // command line. Empty when no random code could be made.
  std::string launchAddress(std::chrono::seconds lifetime = kLaunchLifetime);

  static const char* cookieName();
  // A random token for one run (hex of 16 random bytes).
  static std::string randomToken();

 private:
  bool allowed(const httplib::Request& request) const;
  bool sameHost(const httplib::Request& request) const;
  int postRefusal(const httplib::Request& request) const;
  bool takeLaunchCode(const std::string& code);
  void serveLaunch(httplib::Response& response);
  void servePage(const httplib::Request& request, httplib::Response& response);
  void serveWorkFile(const std::string& name, httplib::Response& response);
  void serveBridge(const httplib::Request& request, httplib::Response& response);
  void serveCapture(const httplib::Request& request, httplib::Response& response);
  void serveCloseWindow(httplib::Response& response);
  void registerRoutes();

  BeanBridge& bridge_;
  std::string token_;
  int port_ = 0;
  std::mutex viewLock_;
  std::mutex launchLock_;
  std::string launchCode_;
  std::chrono::steady_clock::time_point launchExpires_;
  std::unique_ptr<httplib::Server> server_;
};

}  // namespace qw
