/*
 * Receives one file per POST: addUploadRoute registers the route, and receive handles each
 * request. receive refuses a declared Content-Length above the limit, then streams the body into a
 * hidden part file, counting the bytes as they arrive. Only a complete, well-written body is
 * renamed to its final random name, which keeps a cleaned copy of the original extension. The
 * answer is either the file's relative path or an error, both as JSON, and every failure after the
 * part file is opened removes it.
 */
#include "app/Uploads.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/PageServer.h"
#include "store/UploadedFile.h"

namespace qw {

namespace {

// The header is read only to take the original name's extension.
const char* const kNameHeader = "X-Quillwork-Name";
const char* const kJson = "application/json; charset=utf-8";
constexpr int kTooLarge = 413;
constexpr int kServerError = 500;
constexpr std::size_t kLongestExtension = 8;

// The extension of the original name, lower case, letters and digits only,
// so that the readers know the kind of the file; empty when there is none.
std::string extensionOf(const std::string& encodedName) {
  std::string name = httplib::detail::decode_url(encodedName, false);
  std::size_t dot = name.rfind('.');
  // "Plan.XLSX" gives ".xlsx" and "a.tar.gz" gives ".gz". An extension longer than eight
  // characters gives "".
  if (dot == std::string::npos || name.size() - dot - 1 > kLongestExtension) return "";
  std::string extension = ".";
  for (char c : name.substr(dot + 1)) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Any other character, as in "file.x-y", drops the whole extension.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return "";
    extension += c;
  }
  // A name ending in a dot, such as "notes.", leaves only "." and so gives "".
  return extension.size() > 1 ? extension : "";
}

void answer(httplib::Response& response, int status, const std::string& error) {
  response.status = status;
  response.set_content(nlohmann::json{{"error", error}}.dump(), kJson);
}

void receive(const std::string& workingDirectory, const httplib::Request& request, httplib::Response& response,
             const httplib::ContentReader& content) {
  // Checked before anything is written. A missing header, or one that does not parse (strtoull
  // then gives 0), passes on to the streaming check.
  if (request.has_header("Content-Length") &&
      std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10) > kMostUploadBytes)
    return answer(response, kTooLarge, "the file is larger than 200 MB");
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path folder = fs::path(workingDirectory) / kUploadFolder;
  // An error here is ignored. A missing folder shows up when the part file cannot be opened.
  fs::create_directories(folder, error);
  std::string name = PageServer::randomToken() + extensionOf(request.get_header_value(kNameHeader));
  // The leading dot and the .part suffix keep the name apart from finished uploads until the
  // rename.
  fs::path part = folder / ("." + name + ".part");
  std::size_t received = 0;
  bool written = true;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    written = static_cast<bool>(out);
    content([&](const char* data, std::size_t length) {
      // The rejected chunk is counted too, so the check after streaming sees the overflow.
      // Returning false stops the reading.
      received += length;
      if (!written || received > kMostUploadBytes) return false;
      out.write(data, static_cast<std::streamsize>(length));
      written = static_cast<bool>(out);
      return written;
    });
    out.close();
    // Closing flushes the stream, so a write that fails only then is still caught.
    written = written && !out.fail();
  }
  if (received > kMostUploadBytes || !written) {
    fs::remove(part, error);
    if (received > kMostUploadBytes) return answer(response, kTooLarge, "the file is larger than 200 MB");
    return answer(response, kServerError, "the file could not be stored");
  }
  // The final name appears only after the whole body was stored.
  fs::rename(part, folder / name, error);
  if (error) {
    fs::remove(part, error);
    return answer(response, kServerError, "the file could not be stored");
  }
  response.set_content(nlohmann::json{{"path", std::string(kUploadFolder) + "/" + name}}.dump(), kJson);
}

}  // namespace

void addUploadRoute(httplib::Server& server, const std::string& workingDirectory) {
  // workingDirectory is captured by value, so the route does not depend on the caller's string.
  server.Post("/upload", [workingDirectory](const httplib::Request& request, httplib::Response& response,
                                            const httplib::ContentReader& content) {
    receive(workingDirectory, request, response, content);
  });
}

}  // namespace qw
