#include "app/PageServer.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "app/PageResources.h"
#include "app/Uploads.h"
#include "bridge/BridgeJson.h"
#include "store/TextTools.h"

namespace qw {

namespace {

const char* const kTokenHeader = "X-Quillwork-Token";
const char* const kJson = "application/json; charset=utf-8";
const char* const kWorkFiles = "/files/";

std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool sameSecret(const std::string& given, const std::string& token) {
  return !given.empty() && given.size() == token.size() && CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

// The page set by lower-case file name, so addresses match in any case.
const std::map<std::string, const PageResource*>& pagesByName() {
  static const std::map<std::string, const PageResource*> pages = [] {
    std::map<std::string, const PageResource*> byName;
    for (const PageResource& page : pageResources()) byName[lowerCase(page.name)] = &page;
    return byName;
  }();
  return pages;
}

std::string contentType(const std::string& name) {
  static const std::map<std::string, std::string> types = {
      {"htm", "text/html; charset=utf-8"},       {"html", "text/html; charset=utf-8"},
      {"js", "application/javascript; charset=utf-8"}, {"css", "text/css; charset=utf-8"},
      {"xsl", "text/xml; charset=utf-8"},        {"xml", "text/xml; charset=utf-8"},
      {"gif", "image/gif"},                      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},                    {"png", "image/png"},
      {"ico", "image/x-icon"},                   {"svg", "image/svg+xml"}};
  std::size_t dot = name.rfind('.');
  auto type = types.find(dot == std::string::npos ? "" : name.substr(dot + 1));
  return type == types.end() ? "application/octet-stream" : type->second;
}

std::string pageName(const std::string& path) {
  std::string name = lowerCase(path.size() > 1 ? path.substr(1) : "index.htm");
  return name;
}

bool isLoginAddress(const std::string& path) { return pageName(path) == "index.htm"; }

std::string cookieToken(const httplib::Request& request) {
  std::string cookies = request.get_header_value("Cookie");
  std::string prefix = std::string(PageServer::cookieName()) + "=";
  std::size_t start = 0;
  while (start < cookies.size()) {
    std::size_t end = cookies.find(';', start);
    std::string piece = cookies.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::size_t first = piece.find_first_not_of(' ');
    if (first != std::string::npos && piece.compare(first, prefix.size(), prefix) == 0) {
      return piece.substr(first + prefix.size());
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

void badRequest(httplib::Response& response) {
  response.status = 400;
  response.set_content("{\"error\":\"bad request\"}", kJson);
}

}  // namespace

PageServer::PageServer(BeanBridge& bridge, std::string token)
    : bridge_(bridge), token_(std::move(token)), server_(std::make_unique<httplib::Server>()) {
  registerRoutes();
}

PageServer::~PageServer() = default;

const char* PageServer::cookieName() { return "quillwork_token"; }

std::string PageServer::randomToken() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return "";
  return hexText(bytes, sizeof bytes);
}

std::string PageServer::address() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/index.htm?token=" + token_;
}

bool PageServer::bind(int port) {
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
    return port_ > 0;
  }
  if (!server_->bind_to_port("127.0.0.1", port)) return false;
  port_ = port;
  return true;
}

void PageServer::run() { server_->listen_after_bind(); }

void PageServer::stop() { server_->stop(); }

bool PageServer::allowed(const httplib::Request& request) const {
  std::string host = request.get_header_value("Host");
  std::string port = ":" + std::to_string(port_);
  if (host != "127.0.0.1" + port && host != "localhost" + port) return false;
  if (sameSecret(request.get_header_value(kTokenHeader), token_)) return true;
  if (sameSecret(cookieToken(request), token_)) return true;
  return isLoginAddress(request.path) && sameSecret(request.get_param_value("token"), token_);
}

void PageServer::registerRoutes() {
  // Answers are small and the page waits for each one: no Nagle delay.
  server_->set_tcp_nodelay(true);
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("Cache-Control", "no-store");
    if (allowed(request)) return httplib::Server::HandlerResponse::Unhandled;
    response.status = 403;
    response.set_content("Forbidden", "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });
  server_->Post("/bridge", [this](const httplib::Request& q, httplib::Response& r) { serveBridge(q, r); });
  server_->Post("/capture", [this](const httplib::Request& q, httplib::Response& r) { serveCapture(q, r); });
  addUploadRoute(*server_, bridge_.workingDirectory());
  server_->Post("/closeWindow", [this](const httplib::Request&, httplib::Response& r) { serveCloseWindow(r); });
  server_->Post("/help", [](const httplib::Request&, httplib::Response& r) {
    BridgeAnswer answer;
    answer.open = "help.htm";
    r.set_content(answerJson(answer), kJson);
  });
  server_->Get(".*", [this](const httplib::Request& q, httplib::Response& r) { servePage(q, r); });
  server_->Post(".*", [this](const httplib::Request& q, httplib::Response& r) { servePage(q, r); });
}

// Reports and exports are written into the working directory and shown in a
// new window at "files/" + their name; only plain HTML file names and the
// workbooks saved beside exports (.xlsx) are served.
void PageServer::serveWorkFile(const std::string& name, httplib::Response& response) {
  std::string extension = lowerCase(std::filesystem::path(name).extension().string());
  std::string path = bridge_.workingDirectory() + "/" + name;
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.' ||
      (extension != ".htm" && extension != ".html" && extension != ".xlsx") ||
      !std::filesystem::is_regular_file(path)) {
    response.status = 404;
    response.set_content("Not found", "text/plain; charset=utf-8");
    return;
  }
  std::ifstream file(path, std::ios::binary);
  response.set_content(std::string(std::istreambuf_iterator<char>(file), {}),
                       extension == ".xlsx" ? "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
                                            : "text/html; charset=utf-8");
}

void PageServer::servePage(const httplib::Request& request, httplib::Response& response) {
  if (lowerCase(request.path).rfind(kWorkFiles, 0) == 0) return serveWorkFile(request.path.substr(7), response);
  std::string name = pageName(request.path);
  auto page = pagesByName().find(name);
  if (page == pagesByName().end()) {
    response.status = 404;
    response.set_content("Not found", "text/plain; charset=utf-8");
    return;
  }
  if (isLoginAddress(request.path) && sameSecret(request.get_param_value("token"), token_)) {
    response.set_header("Set-Cookie", std::string(cookieName()) + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
  }
  response.set_content(std::string(page->second->data, page->second->size), contentType(name));
}

void PageServer::serveBridge(const httplib::Request& request, httplib::Response& response) {
  BeanCall call;
  PageDocument document;
  if (!parseBridgeRequest(request.body, call, document)) return badRequest(response);
  BridgeAnswer answer;
  {
    std::lock_guard<std::mutex> lock(viewLock_);
    answer = bridge_.userBeans(call, std::move(document));
  }
  response.set_content(answerJson(answer), kJson);
}

void PageServer::serveCapture(const httplib::Request& request, httplib::Response& response) {
  std::string postData;
  PageDocument document;
  if (!parseCaptureRequest(request.body, postData, document)) return badRequest(response);
  bool captured = false;
  {
    std::lock_guard<std::mutex> lock(viewLock_);
    captured = bridge_.capture(postData, document);
  }
  response.set_content(captured ? "{\"result\":true}" : "{\"result\":false}", kJson);
}

// The listening socket closes now; this answer still goes out on its own
// connection before the server's workers are joined and the run ends.
void PageServer::serveCloseWindow(httplib::Response& response) {
  response.set_header("Connection", "close");
  response.set_content("{\"result\":true}", kJson);
  server_->stop();
}

}  // namespace qw
