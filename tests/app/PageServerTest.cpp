/*
 * Tests PageServer through the ServedApp fixture, which serves with the token run-token-1 on a
 * loopback port and provides a client, the bridge, the budget database and the working folder.
 * Every request passes a guard first. It needs the token by header, cookie or the login address, a
 * loopback Host with the server's port, a same-origin POST with a JSON content type, and a body
 * size within the limit, checked on the headers alone. Past the guard, the tests check the
 * bridge's JSON calls and ops, the login gate, launch codes, reports served from the working
 * folder, and closeWindow, which ends run().
 */
#include "app/PageServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>
#include <memory>
#include <thread>

#include "registers/Login.h"
#include "store/Schema.h"
#include "tests/support/ServedApp.h"

namespace qw::test {
namespace {

const char* const kToken = "run-token-1";
// A bridge call in the form a page sends it: page, bean, method, params, and the frames with their
// paths and elements. Its answer addresses the element lb3Div in frame path [3].
const char* const kOption2 =
    R"({"page":"djjc.htm","bean":"LB","method":"option2","params":"3",)"
    R"("frames":[{"path":[3],"title":"djjc.htm","forms":[],"elements":{"lb3Div":{"tag":"DIV"}}}]})";

class PageServerTest : public ServedApp {
 protected:
  PageServerTest() : ServedApp(kToken) {}

  // Adds the token header, which is how the program's own scripts authenticate.
  httplib::Headers withToken(httplib::Headers headers = {}) {
    headers.emplace("X-Quillwork-Token", kToken);
    return headers;
  }
  // Connects, sends the text and reads what comes back until the server
  // closes or a second passes.
  int connectRaw() {
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server_->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return sock;
  }
  // The receive timeout is set after sending. A recv that times out returns -1, which ends the
  // loop just as a close does.
  std::string rawRequest(const std::string& text) {
    int sock = connectRaw();
    send(sock, text.data(), text.size(), 0);
    timeval wait{1, 0};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = recv(sock, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
    ::close(sock);
    return answer;
  }
  httplib::Result post(const std::string& path, const std::string& body) {
    return client_->Post(path.c_str(), withToken(), body, "application/json");
  }
  // A user logged in through the bridge, as the login page does it.
  void logIn() {
    std::string message;
    // Creating the user needs the password twice, as newPassword and as Password.
    ASSERT_TRUE(Login(*budget_).insert({{"newUserName", "admin"}, {"newPassword", "pw"}, {"Password", "pw"}}, message));
    // loginCheck takes "name|password", the same call the login page makes.
    nlohmann::json check = {{"page", ""}, {"bean", "Login"}, {"method", "loginCheck"}, {"params", "admin|pw"},
                            {"frames", nlohmann::json::array()}};
    ASSERT_EQ(nlohmann::json::parse(post("/bridge", check.dump())->body)["result"], true);
  }
};

TEST_F(PageServerTest, RequestsWithoutTheTokenOrWithAForeignHostAreRefused) {
  std::string port = std::to_string(server_->port());
  struct Case {
    httplib::Headers headers;
    const char* path;
    int status;
  };
  // The token must match in full, so a prefix fails. A Host must be loopback with this server's
  // port. Path case is ignored. The query token is accepted only on index.htm. A missing page is
  // 404 only once the token is good.
  const Case cases[] = {
      {{}, "/index.htm", 403},
      {{}, "/index.htm?token=wrong", 403},
      {{}, "/frame.htm?token=run-token-1", 403},  // only the login address takes the token
      {{{"X-Quillwork-Token", "run-token-"}}, "/index.htm", 403},
      {{{"Cookie", "quillwork_token=wrong"}}, "/index.htm", 403},
      {{{"X-Quillwork-Token", kToken}, {"Host", "evil.example:" + port}}, "/index.htm", 403},
      {{{"X-Quillwork-Token", kToken}, {"Host", "127.0.0.1:1"}}, "/index.htm", 403},
      {{{"X-Quillwork-Token", kToken}}, "/index.htm", 200},
      {{{"X-Quillwork-Token", kToken}, {"Host", "localhost:" + port}}, "/index.htm", 200},
      {{{"Cookie", "a=b; quillwork_token=run-token-1"}}, "/INDEX.HTM", 200},
      {{}, "/index.htm?token=run-token-1", 200},
      {{{"X-Quillwork-Token", kToken}}, "/no_such_page.htm", 404},
  };
  for (const Case& c : cases) {
    httplib::Result result = client_->Get(c.path, c.headers);
    ASSERT_TRUE(result) << c.path;
    EXPECT_EQ(result->status, c.status) << c.path;
  }
  // POSTs without any token are refused as well.
  ASSERT_EQ(client_->Post("/bridge", kOption2, "application/json")->status, 403);
  EXPECT_EQ(client_->Post("/closeWindow", "{}", "application/json")->status, 403);
}

TEST_F(PageServerTest, TheLoginAddressSetsTheTokenCookie) {
  httplib::Result result = client_->Get("/index.htm?token=run-token-1");
  ASSERT_TRUE(result);
  // HttpOnly keeps the cookie out of reach of page scripts.
  EXPECT_EQ(result->get_header_value("Set-Cookie"), "quillwork_token=run-token-1; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // A form POST to the same page, with the path in a different case, returns the same page.
  httplib::Result posted = client_->Post("/Index.Htm", withToken(), "title=index.htm&a=1",
                                         "application/x-www-form-urlencoded");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200);
  EXPECT_EQ(posted->body, result->body);
}

TEST_F(PageServerTest, BridgeCallsAnswerWithTheirOps) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  // The row in b_lb3 gives the option2 call something to list.
  ASSERT_TRUE(budget_->execute("insert into b_lb3 values('甲')"));
  httplib::Result result = post("/bridge", kOption2);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  nlohmann::json answer = nlohmann::json::parse(result->body);
  // An op names a frame path and an element id and carries that element's new text.
  EXPECT_EQ(answer["result"], false);
  EXPECT_EQ(answer["ops"][0]["path"], nlohmann::json::array({3}));
  EXPECT_EQ(answer["ops"][0]["id"], "lb3Div");
  EXPECT_NE(answer["ops"][0]["text"].get<std::string>().find("甲"), std::string::npos);

  // /help answers with the page the client should open.
  nlohmann::json help = nlohmann::json::parse(post("/help", "{}")->body);
  EXPECT_EQ(help["open"], "help.htm");
}

TEST_F(PageServerTest, MalformedBodiesAreRefusedAndChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  // The preset fields show whether a refused body changed the stored form.
  bridge_->formFields() = {{"kept", "1"}};
  // The bodies are: not JSON, postData that is not a string, postData missing, and a frame without
  // its other members.
  const char* bodies[] = {"{not json", R"({"postData":1,"frames":[]})", R"({"frames":[]})",
                          R"({"postData":"title=a","frames":[{"path":[0]}]})"};
  for (const char* body : bodies) {
    EXPECT_EQ(post("/capture", body)->status, 400) << body;
    EXPECT_EQ(post("/bridge", body)->status, 400) << body;
  }
  EXPECT_EQ(bridge_->formFields(), (FieldMap{{"kept", "1"}}));
  // A well-formed capture replaces the stored fields, and this one leaves none.
  httplib::Result captured = post("/capture", R"({"postData":"title=a.htm","frames":[]})");
  EXPECT_EQ(captured->body, R"({"result":true})");
  EXPECT_TRUE(bridge_->formFields().empty());
}

TEST_F(PageServerTest, ReportsOfTheWorkingDirectoryAreServedByPlainHtmlName) {
  std::ofstream(dir_.path() + "/1.htm") << "<html>\n<p>报表</p>\n</html>";
  std::ofstream(dir_.path() + "/notes.txt") << "x";
  // Only a plain .htm name in the working folder is served, with its text unchanged.
  httplib::Result report = client_->Get("/files/1.htm", withToken());
  ASSERT_TRUE(report);
  EXPECT_EQ(report->status, 200);
  EXPECT_EQ(report->body, "<html>\n<p>报表</p>\n</html>");
  // Other extensions, the database, parent paths (plain or percent-encoded), an empty name and an
  // absent report all give 404, even with the token.
  for (const char* path : {"/files/notes.txt", "/files/YS.FDB", "/files/../1.htm", "/files/%2e%2e/1.htm", "/files/",
                           "/files/2.htm"}) {
    EXPECT_EQ(client_->Get(path, withToken())->status, 404) << path;
  }
  // The token check runs before any file lookup.
  EXPECT_EQ(client_->Get("/files/1.htm")->status, 403);
}

TEST_F(PageServerTest, ALaunchCodeSetsTheCookieOnceAndOnlyOnce) {
  std::string launch = server_->launchAddress();
  std::string prefix = "http://127.0.0.1:" + std::to_string(server_->port());
  // The launch address carries a one-time code and never the token.
  ASSERT_EQ(launch.rfind(prefix + "/index.htm?launch=", 0), 0u) << launch;
  EXPECT_EQ(launch.find(kToken), std::string::npos);
  std::string path = launch.substr(prefix.size());
  // A wrong code is refused and does not use up the right one.
  EXPECT_EQ(client_->Get((path + "0").c_str())->status, 403) << "a wrong code opens nothing and keeps the right one";
  httplib::Result first = client_->Get(path.c_str());
  ASSERT_TRUE(first);
  // The right code answers 303 to /index.htm and sets the same cookie the login address sets.
  EXPECT_EQ(first->status, 303);
  EXPECT_EQ(first->get_header_value("Location"), "/index.htm");
  EXPECT_EQ(first->get_header_value("Set-Cookie"), "quillwork_token=run-token-1; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_EQ(client_->Get(path.c_str())->status, 403) << "the code is forgotten once used";
  EXPECT_EQ(client_->Get("/index.htm", {{"Cookie", "quillwork_token=run-token-1"}})->status, 200);

  // A code with a lifetime of zero seconds is already stale when it is used.
  std::string stale = server_->launchAddress(std::chrono::seconds(0)).substr(prefix.size());
  EXPECT_EQ(client_->Get(stale.c_str())->status, 403) << "a code is taken only within its lifetime";
  // Issuing a new code makes the previous one invalid.
  std::string replaced = server_->launchAddress().substr(prefix.size());
  std::string current = server_->launchAddress().substr(prefix.size());
  EXPECT_EQ(client_->Get(replaced.c_str())->status, 403) << "only the newest code is valid";
  EXPECT_EQ(client_->Get(current.c_str())->status, 303);
}

// Another page on this machine can send a POST with the cookie (no-cors, a
// plain form or text body); such a POST never reaches the bridge.
TEST_F(PageServerTest, PostsOnlyFromTheProgramsOwnPages) {
  std::string own = "http://127.0.0.1:" + std::to_string(server_->port());
  const httplib::Headers cookie = {{"Cookie", "quillwork_token=run-token-1"}};
  auto with = [&](httplib::Headers extra) {
    httplib::Headers headers = cookie;
    headers.insert(extra.begin(), extra.end());
    return headers;
  };
  const char* capture = R"({"postData":"title=a.htm","frames":[]})";
  struct Case {
    const char* path;
    httplib::Headers headers;
    const char* type;
    int status;
  };
  // Foreign origins get 403, including localhost on the right port and "null". On the JSON routes,
  // any non-JSON content type gets 415, "application/jsonx" included, and /upload refuses JSON. A
  // form posted to a page from a foreign origin gets 403.
  const Case cases[] = {
      {"/capture", with({{"Origin", "http://127.0.0.1:1"}}), "application/json", 403},
      {"/capture", with({{"Origin", "http://localhost:" + std::to_string(server_->port())}}), "application/json", 403},
      {"/capture", with({{"Origin", "null"}}), "application/json", 403},
      {"/capture", cookie, "text/plain", 415},
      {"/capture", cookie, "application/x-www-form-urlencoded", 415},
      {"/capture", cookie, "multipart/form-data; boundary=x", 415},
      {"/capture", cookie, "application/jsonx", 415},
      {"/closeWindow", cookie, "text/plain", 415},
      {"/upload", cookie, "application/json", 415},
      {"/frame.htm", with({{"Origin", "http://127.0.0.1:1"}}), "application/x-www-form-urlencoded", 403},
  };
  bridge_->formFields() = {{"kept", "1"}};
  for (const Case& c : cases) {
    httplib::Result result = client_->Post(c.path, c.headers, capture, c.type);
    ASSERT_TRUE(result) << c.path;
    EXPECT_EQ(result->status, c.status) << c.path << " " << c.type;
  }
  // No refused POST reached the bridge's stored fields.
  EXPECT_EQ(bridge_->formFields(), (FieldMap{{"kept", "1"}}));

  // The program's own requests: JSON from its origin, any body with the token
  // header, a form posted to a page, a file to /upload.
  EXPECT_EQ(client_->Post("/bridge", with({{"Origin", own}}), kOption2, "application/json; charset=utf-8")->status, 200);
  // A request with the token header is accepted even though its content type is not JSON.
  EXPECT_EQ(client_->Post("/bridge", withToken(), kOption2, "text/plain")->status, 200);
  EXPECT_EQ(client_->Post("/frame.htm", with({{"Origin", own}}), "title=x", "application/x-www-form-urlencoded")->status,
            200);
  // An octet-stream upload passes the guard.
  EXPECT_EQ(client_->Post("/upload", cookie, "data", "application/octet-stream")->status, 200) << "past the guard";
}

// The refusal comes on the headers alone: the body is never sent here.
TEST_F(PageServerTest, OversizedBodiesAreRefusedUnread) {
  for (const char* path : {"/bridge", "/capture", "/frame.htm"}) {
    // The headers announce one byte more than kMostBodyBytes and no body follows. The 413 must
    // come back without the server waiting for the body, within rawRequest's one second.
    std::string answer = rawRequest(std::string("POST ") + path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                    std::to_string(server_->port()) + "\r\nX-Quillwork-Token: " + kToken +
                                    "\r\nContent-Type: application/json\r\nContent-Length: " +
                                    std::to_string(PageServer::kMostBodyBytes + 1) + "\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 413 ", 0), 0u) << path << ": " << answer;
  }
  // A body of exactly the limit is read, then refused as not being a call.
  std::string fits(PageServer::kMostBodyBytes, ' ');
  EXPECT_EQ(post("/bridge", fits)->status, 400) << "read, and found not to be a call";
}

TEST_F(PageServerTest, ASecondServerCannotShareThePort) {
  PageServer second(*bridge_, kToken);
  // The port stays with the first server, which keeps answering.
  EXPECT_FALSE(second.bind(server_->port()));
  EXPECT_EQ(client_->Get("/index.htm", withToken())->status, 200);
}

TEST_F(PageServerTest, FilesAreServedOnlyWhenTheyAreThisUsersPlainReports) {
  std::ofstream(dir_.path() + "/1.htm") << "report";
  // Sets up a symlink leading out of the folder, a symlink to a served report, a hard link giving
  // 1.htm a second name, and a folder named like a report.
  std::filesystem::create_symlink("/etc/passwd", dir_.path() + "/passwd.htm");
  std::filesystem::create_symlink(dir_.path() + "/1.htm", dir_.path() + "/link.htm");
  std::filesystem::create_hard_link(dir_.path() + "/1.htm", dir_.path() + "/hard.htm");
  std::filesystem::create_directory(dir_.path() + "/folder.htm");
  for (const char* path : {"/files/passwd.htm", "/files/link.htm", "/files/hard.htm", "/files/folder.htm"})
    EXPECT_EQ(client_->Get(path, withToken())->status, 404) << path;
  // Once the hard link is removed, 1.htm has a single link again and is served.
  std::filesystem::remove(dir_.path() + "/hard.htm");
  EXPECT_EQ(client_->Get("/files/1.htm", withToken())->body, "report");
}

// Clients that send half a request and wait hold a worker each; the page
// view is still answered at once.
TEST_F(PageServerTest, SlowClientsDoNotHoldUpThePageView) {
  std::vector<int> stalled;
  // Twelve connections each send headers without the closing blank line, so the server is left
  // waiting on each one.
  for (int i = 0; i < 12; ++i) {
    int sock = connectRaw();
    const char partial[] = "GET /index.htm HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    ASSERT_GT(send(sock, partial, sizeof partial - 1, 0), 0);
    stalled.push_back(sock);
  }
  httplib::Client patient("127.0.0.1", server_->port());
  // The 2 s read timeout makes a blocked answer fail the test instead of hanging it.
  patient.set_read_timeout(2, 0);
  httplib::Result answered = patient.Get("/left.htm", withToken());
  for (int sock : stalled) ::close(sock);
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 200);
}

TEST_F(PageServerTest, TheWindowIconIsServed) {
  httplib::Result icon = client_->Get("/favicon.ico", withToken());
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->status, 200);
  EXPECT_EQ(icon->get_header_value("Content-Type"), "image/x-icon");
}

TEST_F(PageServerTest, BeforeALoginAnswersSendThePageToTheLoginPage) {
  // Before a login, a bridge call answers with no ops and "login": true, and a capture answers
  // false.
  nlohmann::json refused = nlohmann::json::parse(post("/bridge", kOption2)->body);
  EXPECT_EQ(refused, nlohmann::json::parse(R"({"result":false,"ops":[],"login":true})"));
  EXPECT_EQ(post("/capture", R"({"postData":"title=djjc.htm","frames":[]})")->body, R"({"result":false})");
  ASSERT_NO_FATAL_FAILURE(logIn());
  // After the login, the same call gets its op and no login member.
  nlohmann::json answered = nlohmann::json::parse(post("/bridge", kOption2)->body);
  EXPECT_FALSE(answered.contains("login"));
  EXPECT_EQ(answered["ops"].size(), 1u);
}

TEST_F(PageServerTest, CloseWindowAnswersEndsTheLoginAndEndsTheRun) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  httplib::Result result = post("/closeWindow", "{}");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, R"({"result":true})");
  // join returns only once run() has ended on the closeWindow request.
  serving_.join();  // run() has returned
  // Closing the window also ended the login.
  EXPECT_FALSE(bridge_->loggedIn());
}

}  // namespace
}  // namespace qw::test
