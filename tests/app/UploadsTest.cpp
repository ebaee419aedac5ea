/*
 * Tests of the POST /upload handler through a served app. Each request sends the file name,
 * percent-encoded, in one header and the token in another. The JSON answer's path points under
 * uploads/, and uploadedFile resolves it back to a readable file. filesInUploads counts directory
 * entries to show that refused uploads leave nothing behind. Cases cover a fresh name per upload
 * with the extension kept in lower case, hostile names, a missing token, and bodies past
 * kMostUploadBytes, sent with or without an announced length.
 */
#include "app/Uploads.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "app/PageServer.h"
#include "store/Schema.h"
#include "store/UploadedFile.h"
#include "tests/support/ServedApp.h"

namespace qw::test {
namespace {

namespace fs = std::filesystem;
// Given to ServedApp as the app's token and sent by upload() unless withToken is false.
const char* const kToken = "upload-token";

class UploadsTest : public ServedApp {
 protected:
  UploadsTest() : ServedApp(kToken) {}

  httplib::Result upload(const std::string& body, const std::string& name, bool withToken = true) {
    httplib::Headers headers{{"X-Quillwork-Name", name}};
    if (withToken) headers.emplace("X-Quillwork-Token", kToken);
    return client_->Post("/upload", headers, body, "application/octet-stream");
  }
  std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::size_t filesInUploads() {
    std::error_code error;
    // Zero when the folder was never made, the expected state after a refused first upload; the
    // error_code keeps a race from throwing.
    if (!fs::exists(dir_.path() + "/uploads")) return 0;
    auto entries = fs::directory_iterator(dir_.path() + "/uploads", error);
    return static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries)));
  }
};

TEST_F(UploadsTest, StoresTheBodyUnderANameOfItsOwnAndAnswersItsPath) {
  // Multibyte text and CRLF line ends; the stored file is compared with this body byte for byte.
  std::string body("名称,单价\r\n砂浆,12\r\n\0tail", 26);
  // A percent-encoded name with an upper-case .CSV extension, which the answered path must end in
  // lower case.
  auto first = upload(body, "%E5%AE%9A%E9%A2%9D.CSV");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200);
  std::string path = nlohmann::json::parse(first->body).at("path");
  EXPECT_EQ(path.rfind("uploads/", 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".csv") << "the original extension, lower case";
  EXPECT_EQ(contents(uploadedFile(dir_.path(), path)), body);

  // Same name again: the new upload gets a different path and the first file keeps its body.
  auto second = upload("other", "%E5%AE%9A%E9%A2%9D.CSV");
  ASSERT_TRUE(second);
  std::string secondPath = nlohmann::json::parse(second->body).at("path");
  EXPECT_NE(secondPath, path) << "an earlier upload is never taken for a new one";
  EXPECT_EQ(contents(uploadedFile(dir_.path(), path)), body);

  // Encoded slashes, dot-dot segments, no extension, a non-ASCII extension and a trailing slash;
  // each is still stored, and its path must resolve under the directory with no "..".
  const char* hostileNames[] = {"..%2F..%2FDE.FDB", "a.x%2Fy", "noextension", "a.%E5%AE%9A", "../x.csv/"};
  for (const char* name : hostileNames) {
    auto answer = upload("x", name);
    ASSERT_TRUE(answer) << name;
    std::string stored = nlohmann::json::parse(answer->body).at("path");
    EXPECT_NE(uploadedFile(dir_.path(), stored), "") << name << " -> " << stored;
    EXPECT_EQ(stored.find("..", 0), std::string::npos) << stored;
  }
}

TEST_F(UploadsTest, NeedsTheToken) {
  auto answer = upload("x", "a.csv", false);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 403);
  EXPECT_EQ(filesInUploads(), 0u);
}

TEST_F(UploadsTest, LargerThanTheCapIsRefusedAndLeavesNothing) {
  // The length is announced first: the body is refused before it is read.
  httplib::Headers headers{{"X-Quillwork-Token", kToken}, {"X-Quillwork-Name", "big.xlsx"}};
  std::size_t sent = 0;
  // Announces a length one byte past the cap; sent records the last offset the client reached,
  // which must stay below the cap.
  auto announced = client_->Post(
      "/upload", headers, kMostUploadBytes + 1,
      [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::string block(std::min<std::size_t>(length, 1 << 16), 'x');
        sent = offset + block.size();
        return sink.write(block.data(), block.size());
      },
      "application/octet-stream");
  // The server may close the connection before a response is read, so the 413 status is checked
  // only when one arrived.
  if (announced) {
    EXPECT_EQ(announced->status, 413);
  }
  EXPECT_LT(sent, kMostUploadBytes) << "the server stops the upload early";
  EXPECT_EQ(filesInUploads(), 0u);

  // Without a length the body is streamed and cut off past the cap.
  std::size_t chunks = 0;
  std::string block(1 << 20, 'y');
  auto streamed = client_->Post(
      "/upload", headers,
      [&](std::size_t, httplib::DataSink& sink) {
        // Ends the body once more than the cap has been written; with no length announced, the
        // server must cut it off by counting.
        if (chunks++ * block.size() > kMostUploadBytes) {
          sink.done();
          return true;
        }
        return sink.write(block.data(), block.size());
      },
      "application/octet-stream");
  if (streamed) {
    EXPECT_EQ(streamed->status, 413);
  }
  EXPECT_EQ(filesInUploads(), 0u) << "no partial file stays";
}

}  // namespace
}  // namespace qw::test
