/*
 * Serves the compiled-in pages and the bridge calls over HTTP on 127.0.0.1. Every request first
 * goes through the pre-routing handler. It redeems a one-time launch code, refuses requests
 * without the token or with a foreign Host, and then applies the POST checks in postRefusal before
 * any body is read. Only after that do the routes run: /bridge and /capture call the bridge under
 * viewLock_, /closeWindow logs out and stops the server, and every other GET or POST gets a page
 * or a work file. bind() must come before run(), address() and launchAddress(), because those need
 * port_.
 */
#include "app/PageServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>

#include "app/HttpStatus.h"
#include "app/PageResources.h"
#include "bridge/BridgeJson.h"
#include "store/TextTools.h"

namespace qw {

namespace {

// The header by which script requests carry the token; allowed() and postRefusal() both read it.
const char* const kTokenHeader = "X-Quillwork-Token";
const char* const kJson = "application/json; charset=utf-8";
const char* const kWorkFiles = "/files/";
const char* const kUploadPath = "/upload";
// Enough workers that a few clients trickling their headers never hold up the
// page view; each of them is dropped after kReadTimeout without a byte.
constexpr std::size_t kWorkers = 64;
constexpr std::chrono::seconds kReadTimeout{3};

// Only ASCII letters change, so other bytes, such as UTF-8 sequences, pass through as they are.
std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// An empty string never matches. A length mismatch is refused before the comparison. CRYPTO_memcmp
// takes the same time wherever the bytes differ.
bool sameSecret(const std::string& given, const std::string& token) {
  return !given.empty() && given.size() == token.size() && CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

// The page set by lower-case file name, so addresses match in any case.
const std::map<std::string, const PageResource*>& pagesByName() {
  // Built once, on the first call. If two page names differ only in case, the later one in
  // pageResources() replaces the earlier one.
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
  // Only the text after the last dot counts: "a.tar.gz" gives "gz" and so octet-stream, and a name
  // without a dot looks up "". Callers pass names that are already lower case.
  std::size_t dot = name.rfind('.');
  auto type = types.find(dot == std::string::npos ? "" : name.substr(dot + 1));
  return type == types.end() ? "application/octet-stream" : type->second;
}

std::string pageName(const std::string& path) {
  // "/" and "" both give "index.htm"; "/Help.HTM" gives "help.htm". The query string is not part
  // of the path.
  std::string name = lowerCase(path.size() > 1 ? path.substr(1) : "index.htm");
  return name;
}

bool isLoginAddress(const std::string& path) { return pageName(path) == "index.htm"; }

// Splits the Cookie header at ";" and skips leading spaces. The first piece that starts with the
// cookie name wins, so "a=1; quillwork_token=abc" gives "abc". Returns "" when the cookie is
// absent.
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
  response.status = kHttpBadRequest;
  response.set_content("{\"error\":\"bad request\"}", kJson);
}

// Closing the connection keeps the client from sending the rest of a refused body on the same
// connection.
void refuse(httplib::Response& response, int status, const char* text) {
  response.status = status;
  response.set_header("Connection", "close");
  response.set_content(text, "text/plain; charset=utf-8");
}

void notFound(httplib::Response& response) {
  response.status = kHttpNotFound;
  response.set_content("Not found", "text/plain; charset=utf-8");
}

// The media type of a Content-Type header, lower case, without parameters.
std::string mediaType(const httplib::Request& request) {
  // "Application/JSON; charset=utf-8" gives "application/json". A header that is missing or blank
  // gives "".
  std::string type = lowerCase(request.get_header_value("Content-Type"));
  type = type.substr(0, type.find(';'));
  std::size_t first = type.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return type.substr(first, type.find_last_not_of(" \t") + 1 - first);
}

// The declared body length; the largest size when it is not a plain number.
std::size_t declaredLength(const httplib::Request& request) {
  std::string text = request.get_header_value("Content-Length");
  // A missing header counts as 0. At most 18 digits are accepted, so stoull can never overflow.
  if (text.empty()) return 0;
  if (text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return SIZE_MAX;
  return static_cast<std::size_t>(std::stoull(text));
}

bool isPageAddress(const std::string& path) {
  // Anything under /files/ is never a page address, even if a page had that name.
  return lowerCase(path).rfind(kWorkFiles, 0) != 0 && pagesByName().count(pageName(path)) > 0;
}

std::string tokenCookie(const std::string& token) {
  return std::string(PageServer::cookieName()) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
}

// The listening socket may reuse a port left in TIME_WAIT, but never shares
// it with another listener.
void exclusiveSocket(int socket) {
  int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace

// The routes are registered at once, before bind() and run().
PageServer::PageServer(BeanBridge& bridge, std::string token)
    : bridge_(bridge), token_(std::move(token)), server_(std::make_unique<httplib::Server>()) {
  registerRoutes();
}

PageServer::~PageServer() = default;

const char* PageServer::cookieName() { return "quillwork_token"; }

std::string PageServer::randomToken() {
  unsigned char bytes[16];
  // An empty token here makes serve() refuse to start.
  if (RAND_bytes(bytes, sizeof bytes) != 1) return "";
  return hexText(bytes, sizeof bytes);
}

std::string PageServer::address() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/index.htm?token=" + token_;
}

// Each call replaces the earlier code and its expiry, so only one launch code is pending at a
// time.
std::string PageServer::launchAddress(std::chrono::seconds lifetime) {
  std::string code = randomToken();
  if (code.empty()) return "";
  std::lock_guard<std::mutex> lock(launchLock_);
  launchCode_ = code;
  launchExpires_ = std::chrono::steady_clock::now() + lifetime;
  return "http://127.0.0.1:" + std::to_string(port_) + "/index.htm?launch=" + code;
}

// The code works once: a match or an expiry clears it, while a wrong code leaves it waiting.
bool PageServer::takeLaunchCode(const std::string& code) {
  std::lock_guard<std::mutex> lock(launchLock_);
  if (launchCode_.empty()) return false;
  if (std::chrono::steady_clock::now() >= launchExpires_) {
    launchCode_.clear();
    return false;
  }
  if (!sameSecret(code, launchCode_)) return false;
  launchCode_.clear();
  return true;
}

// The launch address leaves the browser's history at once: the answer sets
// the cookie and sends the window on to the plain login address.
void PageServer::serveLaunch(httplib::Response& response) {
  response.status = kHttpSeeOther;
  response.set_header("Set-Cookie", tokenCookie(token_));
  response.set_header("Location", "/index.htm");
}

bool PageServer::bind(int port) {
  if (port == 0) {
    // httplib returns the bound port, or a negative number on failure.
    port_ = server_->bind_to_any_port("127.0.0.1");
    return port_ > 0;
  }
  if (!server_->bind_to_port("127.0.0.1", port)) return false;
  port_ = port;
  return true;
}

void PageServer::run() { server_->listen_after_bind(); }

void PageServer::stop() { server_->stop(); }

// The match is exact: a Host without the port, or one with a different port, is refused.
bool PageServer::sameHost(const httplib::Request& request) const {
  std::string host = request.get_header_value("Host");
  std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

// The header or the cookie is accepted on every path. The token query parameter counts only on the
// login address.
bool PageServer::allowed(const httplib::Request& request) const {
  if (!sameHost(request)) return false;
  if (sameSecret(request.get_header_value(kTokenHeader), token_)) return true;
  if (sameSecret(cookieToken(request), token_)) return true;
  return isLoginAddress(request.path) && sameSecret(request.get_param_value("token"), token_);
}

// 0 when the POST may go on, else the status that refuses it. Runs before
// the body is read, so an oversized body is never taken in.
int PageServer::postRefusal(const httplib::Request& request) const {
  if (request.has_header("Origin") && request.get_header_value("Origin") != "http://" + request.get_header_value("Host"))
    return kHttpForbidden;
  bool upload = request.path == kUploadPath;
  // Uploads skip the body-size check below; httplib's payload limit of kMostUploadBytes bounds
  // them instead.
  if (upload) return mediaType(request) == "application/octet-stream" ? 0 : kHttpUnsupportedMediaType;
  // A chunked body has no declared length, so it is refused; otherwise it could get past the
  // kMostBodyBytes check.
  if (!request.has_header("Content-Length") && request.has_header("Transfer-Encoding")) return kHttpLengthRequired;
  if (declaredLength(request) > kMostBodyBytes) return kHttpPayloadTooLarge;
  if (isPageAddress(request.path)) return 0;
  if (mediaType(request) == "application/json") return 0;
  return sameSecret(request.get_header_value(kTokenHeader), token_) ? 0 : kHttpUnsupportedMediaType;
}

void PageServer::registerRoutes() {
  // Answers are small and the page waits for each one: no Nagle delay.
  server_->set_tcp_nodelay(true);
  server_->set_socket_options(exclusiveSocket);
  // Each server start gets a pool of kWorkers threads.
  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server_->set_read_timeout(kReadTimeout);
  server_->set_payload_max_length(kMostUploadBytes);
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    // Same-origin requests keep their Origin header, which the POST check reads.
    response.set_header("Referrer-Policy", "same-origin");
    response.set_header("Cache-Control", "no-store");
    // The launch code is checked before allowed(), because the window that brings it has no cookie
    // yet.
    if (request.method == "GET" && sameHost(request) && isLoginAddress(request.path) &&
        takeLaunchCode(request.get_param_value("launch"))) {
      serveLaunch(response);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!allowed(request)) {
      refuse(response, kHttpForbidden, "Forbidden");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Requests other than POST that pass allowed() go on to routing without further checks.
    int refusal = request.method == "POST" ? postRefusal(request) : 0;
    // Unhandled lets httplib go on to the routes registered below.
    if (refusal == 0) return httplib::Server::HandlerResponse::Unhandled;
    refuse(response, refusal, refusal == kHttpPayloadTooLarge ? "Payload too large" : "Refused");
    return httplib::Server::HandlerResponse::Handled;
  });
  // The named POST routes come before the catch-all ".*" routes, so those routes answer only the
  // remaining paths.
  server_->Post("/bridge", [this](const httplib::Request& q, httplib::Response& r) { serveBridge(q, r); });
  server_->Post("/capture", [this](const httplib::Request& q, httplib::Response& r) { serveCapture(q, r); });
  server_->Post("/closeWindow", [this](const httplib::Request&, httplib::Response& r) { serveCloseWindow(r); });
  // The help answer needs no bridge call and so takes no lock.
  server_->Post("/help", [](const httplib::Request&, httplib::Response& r) {
    BridgeAnswer answer;
    answer.open = "help.htm";
    r.set_content(answerJson(answer), kJson);
  });
  server_->Get(".*", [this](const httplib::Request& q, httplib::Response& r) { servePage(q, r); });
  server_->Post(".*", [this](const httplib::Request& q, httplib::Response& r) { servePage(q, r); });
}

// Reports and exports are written into the working directory and shown in a
// new window at "files/" + their name. Only plain HTML names of regular files
// that this user wrote there are served: never a link, a folder or a file
// linked in from elsewhere.
void PageServer::serveWorkFile(const std::string& name, httplib::Response& response) {
  std::string extension = lowerCase(std::filesystem::path(name).extension().string());
  // Refused names: empty, with a slash, hidden, or not ending in .htm or .html, in any case. This
  // keeps the file inside the working directory.
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.' ||
      (extension != ".htm" && extension != ".html"))
    return notFound(response);
  std::string path = bridge_.workingDirectory() + "/" + name;
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open of a FIFO from hanging.
  // fstat then checks that the file is regular.
  int file = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return notFound(response);
  struct stat info {};
  std::string text;
  // A link count of 1 refuses a hard link to a file elsewhere. The size limit bounds what is read
  // into memory.
  bool plain = fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_nlink == 1 &&
               static_cast<std::size_t>(info.st_size) <= kMostUploadBytes;
  if (plain) {
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    // Reads until the size given by fstat. An end of file or an error stops early, and the text is
    // cut down to what was read.
    while (got < text.size()) {
      ssize_t read = ::read(file, text.data() + got, text.size() - got);
      if (read <= 0) break;
      got += static_cast<std::size_t>(read);
    }
    text.resize(got);
  }
  ::close(file);
  if (!plain) return notFound(response);
  response.set_content(text, "text/html; charset=utf-8");
}

void PageServer::servePage(const httplib::Request& request, httplib::Response& response) {
  // The prefix match ignores case, but the name keeps its case: substr(7) drops "/files/", so
  // "/FILES/Report.htm" gives "Report.htm".
  if (lowerCase(request.path).rfind(kWorkFiles, 0) == 0) return serveWorkFile(request.path.substr(7), response);
  std::string name = pageName(request.path);
  auto page = pagesByName().find(name);
  if (page == pagesByName().end()) return notFound(response);
  // A login with a valid token query also sets the cookie, so later requests do without the query.
  if (isLoginAddress(request.path) && sameSecret(request.get_param_value("token"), token_)) {
    response.set_header("Set-Cookie", tokenCookie(token_));
  }
  response.set_content(std::string(page->second->data, page->second->size), contentType(name));
}

void PageServer::serveBridge(const httplib::Request& request, httplib::Response& response) {
  BeanCall call;
  PageDocument document;
  // An unparsable body gets 400 and never reaches the bridge.
  if (!parseBridgeRequest(request.body, call, document)) return badRequest(response);
  BridgeAnswer answer;
  {
    // The document is moved into the bridge while the lock is held. Only the encoding of the
    // answer runs outside the lock.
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

// 退出 ends the login at once; the listening socket closes now, and this
// answer still goes out on its own connection before the server's workers are
// joined and the run ends.
void PageServer::serveCloseWindow(httplib::Response& response) {
  {
    std::lock_guard<std::mutex> lock(viewLock_);
    // Logging out takes the same lock as the bridge calls, so it waits for any call that is
    // running.
    bridge_.logout();
  }
  response.set_header("Connection", "close");
  response.set_content("{\"result\":true}", kJson);
  server_->stop();
}

}  // namespace qw
