#include "app/PageServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <thread>

#include "registers/Login.h"
#include "store/Schema.h"
#include "tests/support/TestDir.h"

namespace qw::test {
namespace {

const char* const kToken = "run-token-1";
const char* const kOption2 =
    R"({"page":"djjc.htm","bean":"LB","method":"option2","params":"3",)"
    R"("frames":[{"path":[3],"title":"djjc.htm","forms":[],"elements":{"lb3Div":{"tag":"DIV"}}}]})";

// A server of its own on a free port of 127.0.0.1, serving from a thread.
class PageServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(ensureDatabase(dir_.path(), kQuotaFile, DatabaseKind::Quota, error)) << error;
    ASSERT_TRUE(ensureDatabase(dir_.path(), kBudgetFile, DatabaseKind::Budget, error)) << error;
    quota_ = std::make_unique<SQLTools>(dir_.path(), kQuotaFile);
    budget_ = std::make_unique<SQLTools>(dir_.path(), kBudgetFile);
    bridge_ = std::make_unique<BeanBridge>(*quota_, *budget_, dir_.path());
    server_ = std::make_unique<PageServer>(*bridge_, kToken);
    ASSERT_TRUE(server_->bind(0));
    serving_ = std::thread([this] { server_->run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  }
  void TearDown() override {
    if (serving_.joinable()) {
      server_->stop();
      serving_.join();
    }
  }

  httplib::Headers withToken(httplib::Headers headers = {}) {
    headers.emplace("X-Quillwork-Token", kToken);
    return headers;
  }
  httplib::Result post(const std::string& path, const std::string& body) {
    return client_->Post(path.c_str(), withToken(), body, "application/json");
  }
  // A user logged in through the bridge, as the login page does it.
  void logIn() {
    std::string message;
    ASSERT_TRUE(Login(*budget_).insert({{"newUserName", "admin"}, {"newPassword", "pw"}, {"Password", "pw"}}, message));
    nlohmann::json check = {{"page", ""}, {"bean", "Login"}, {"method", "loginCheck"}, {"params", "admin|pw"},
                            {"frames", nlohmann::json::array()}};
    ASSERT_EQ(nlohmann::json::parse(post("/bridge", check.dump())->body)["result"], true);
  }

  TestDir dir_;
  std::unique_ptr<SQLTools> quota_;
  std::unique_ptr<SQLTools> budget_;
  std::unique_ptr<BeanBridge> bridge_;
  std::unique_ptr<PageServer> server_;
  std::thread serving_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(PageServerTest, RequestsWithoutTheTokenOrWithAForeignHostAreRefused) {
  std::string port = std::to_string(server_->port());
  struct Case {
    httplib::Headers headers;
    const char* path;
    int status;
  };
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
  ASSERT_EQ(client_->Post("/bridge", kOption2, "application/json")->status, 403);
  EXPECT_EQ(client_->Post("/closeWindow", "{}", "application/json")->status, 403);
}

TEST_F(PageServerTest, TheLoginAddressSetsTheTokenCookie) {
  httplib::Result result = client_->Get("/index.htm?token=run-token-1");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->get_header_value("Set-Cookie"), "quillwork_token=run-token-1; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=utf-8");
  httplib::Result posted = client_->Post("/Index.Htm", withToken(), "title=index.htm&a=1",
                                         "application/x-www-form-urlencoded");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200);
  EXPECT_EQ(posted->body, result->body);
}

TEST_F(PageServerTest, BridgeCallsAnswerWithTheirOps) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  ASSERT_TRUE(budget_->execute("insert into b_lb3 values('甲')"));
  httplib::Result result = post("/bridge", kOption2);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  nlohmann::json answer = nlohmann::json::parse(result->body);
  EXPECT_EQ(answer["result"], false);
  EXPECT_EQ(answer["ops"][0]["path"], nlohmann::json::array({3}));
  EXPECT_EQ(answer["ops"][0]["id"], "lb3Div");
  EXPECT_NE(answer["ops"][0]["text"].get<std::string>().find("甲"), std::string::npos);

  nlohmann::json help = nlohmann::json::parse(post("/help", "{}")->body);
  EXPECT_EQ(help["open"], "help.htm");
}

TEST_F(PageServerTest, MalformedBodiesAreRefusedAndChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  bridge_->formFields() = {{"kept", "1"}};
  const char* bodies[] = {"{not json", R"({"postData":1,"frames":[]})", R"({"frames":[]})",
                          R"({"postData":"title=a","frames":[{"path":[0]}]})"};
  for (const char* body : bodies) {
    EXPECT_EQ(post("/capture", body)->status, 400) << body;
    EXPECT_EQ(post("/bridge", body)->status, 400) << body;
  }
  EXPECT_EQ(bridge_->formFields(), (FieldMap{{"kept", "1"}}));
  httplib::Result captured = post("/capture", R"({"postData":"title=a.htm","frames":[]})");
  EXPECT_EQ(captured->body, R"({"result":true})");
  EXPECT_TRUE(bridge_->formFields().empty());
}

TEST_F(PageServerTest, ReportsOfTheWorkingDirectoryAreServedByPlainHtmlName) {
  std::ofstream(dir_.path() + "/1.htm") << "<html>\n<p>报表</p>\n</html>";
  std::ofstream(dir_.path() + "/notes.txt") << "x";
  httplib::Result report = client_->Get("/files/1.htm", withToken());
  ASSERT_TRUE(report);
  EXPECT_EQ(report->status, 200);
  EXPECT_EQ(report->body, "<html>\n<p>报表</p>\n</html>");
  for (const char* path : {"/files/notes.txt", "/files/YS.FDB", "/files/../1.htm", "/files/%2e%2e/1.htm", "/files/",
                           "/files/2.htm"}) {
    EXPECT_EQ(client_->Get(path, withToken())->status, 404) << path;
  }
  EXPECT_EQ(client_->Get("/files/1.htm")->status, 403);
}

TEST_F(PageServerTest, BeforeALoginAnswersSendThePageToTheLoginPage) {
  nlohmann::json refused = nlohmann::json::parse(post("/bridge", kOption2)->body);
  EXPECT_EQ(refused, nlohmann::json::parse(R"({"result":false,"ops":[],"login":true})"));
  EXPECT_EQ(post("/capture", R"({"postData":"title=djjc.htm","frames":[]})")->body, R"({"result":false})");
  ASSERT_NO_FATAL_FAILURE(logIn());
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
  serving_.join();  // run() has returned
  EXPECT_FALSE(bridge_->loggedIn());
}

}  // namespace
}  // namespace qw::test
