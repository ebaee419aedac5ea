#pragma once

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
// index.htm?token= sets, or the X-Quillwork-Token header) and a Host of
// 127.0.0.1 or localhost with the server's port; anything else gets 403.
// Bridge calls run one at a time under one lock, like the single UI thread.
// Reports written into the working directory are shown at "files/NAME".
class PageServer {
 public:
  PageServer(BeanBridge& bridge, std::string token);
  virtual ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Binds 127.0.0.1:port (0: any free port). False when the port is taken.
  bool bind(int port);
  // Serves until stop() or a closeWindow call.
  void run();
  void stop();

  int port() const { return port_; }
  const std::string& token() const { return token_; }
  // http://127.0.0.1:PORT/index.htm?token=TOKEN
  std::string address() const;

  static const char* cookieName();
  // A random token for one run (hex of 16 random bytes).
  static std::string randomToken();

 private:
  bool allowed(const httplib::Request& request) const;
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
  std::unique_ptr<httplib::Server> server_;
};

}  // namespace qw
