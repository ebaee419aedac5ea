// Round trip of one bean call through the page view server against fetching a
// static page from the same server, on the same connection, in one run.
// Prints p50 and p99 of both in milliseconds and their ratio.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/PageServer.h"
#include "bridge/BeanBridge.h"
#include "registers/Login.h"
#include "store/Renderers.h"
#include "store/Schema.h"

namespace {

using Clock = std::chrono::steady_clock;
const char* const kToken = "bench-token";

// top.htm, the menu and the register page in the work frame, with the fields
// and element names such pages carry.
std::string callBody(const std::string& method) {
  using nlohmann::json;
  json banner = {{"path", {0}}, {"title", "top.htm"}, {"forms", json::array()},
                 {"elements", {{"back", {{"tag", "IMG"}}}, {"forward", {{"tag", "IMG"}}}, {"exit", {{"tag", "IMG"}}}}}};
  json menuElements = json::object();
  for (int i = 1; i <= 8; ++i) menuElements["menu" + std::to_string(i)] = {{"tag", "A"}, {"type", nullptr}};
  json menu = {{"path", {1}}, {"title", "menu"}, {"forms", json::array()}, {"elements", menuElements}};
  json forms = json::array();
  json elements = json::object();
  for (const char* name : {"YSNF", "YSMC", "LIST", "JFDW1", "JFDW2", "JFDW3", "YFDW1", "YFDW2", "YFDW3", "LB1", "LB2",
                           "LB3", "LB4", "BZ", "title", "message"}) {
    forms.push_back({name, "值"});
    elements[name] = {{"tag", "INPUT"}, {"type", "text"}};
  }
  for (const char* div : {"listDiv", "lb1Div", "lb2Div", "lb3Div", "lb4Div", "jfdw3Div", "yfdw3Div", "msgDiv"}) {
    elements[div] = {{"tag", "DIV"}, {"type", nullptr}};
  }
  json work = {{"path", {3}}, {"title", "djjc.htm"}, {"forms", forms}, {"elements", elements}};
  json body = {{"page", "djjc.htm"}, {"bean", "LB"},     {"method", method},
               {"params", "3"},      {"frames", {banner, menu, work}}};
  return body.dump();
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * (values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  // The round count comes from the first argument and defaults to 2000. A non-numeric argument
  // gives 0 through atoi.
  int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern string is handed over as a
  // writable buffer, and afterwards it holds the created directory's name.
  std::string pattern = (std::filesystem::temp_directory_path() / "quillwork-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::string dir = pattern;
  std::string error;
  // Both databases are created in the one directory. The first failure stops the chain, and error
  // then holds that failure's message.
  if (!qw::ensureDatabase(dir, qw::kQuotaFile, qw::DatabaseKind::Quota, error) ||
      !qw::ensureDatabase(dir, qw::kBudgetFile, qw::DatabaseKind::Budget, error)) {
    std::fprintf(stderr, "cannot create the databases: %s\n", error.c_str());
    return 1;
  }
  // status stays 0 unless a round fails. The inner block ends the databases, bridge and server
  // before the directory is removed at the end.
  int status = 0;
  {
    qw::SQLTools quota(dir, qw::kQuotaFile);
    qw::SQLTools budget(dir, qw::kBudgetFile);
    // These six rows of b_lb3 are what the getSelect query in selectOnly reads (select lb,lb from
    // b_lb3), so that call has rows to render.
    for (const char* entry : {"住宅", "办公", "商铺", "学校", "医院", "酒店"}) {
      budget.execute(std::string("insert into b_lb3 values('") + entry + "')");
    }
    qw::BeanBridge bridge(quota, budget, dir);
    // The beans answer only after a login.
    std::string message;
    // A user bench with password pw is registered first, then logged in through the bridge with
    // the params "bench|pw". Only a true result lets the timing go on.
    qw::Login(budget).insert({{"newUserName", "bench"}, {"newPassword", "pw"}, {"Password", "pw"}}, message);
    if (!bridge.userBeans({"", "Login", "loginCheck", "bench|pw"}, qw::PageDocument()).result) {
      std::fprintf(stderr, "cannot log in: %s\n", message.c_str());
      return 1;
    }
    // Binding port 0 lets the system pick a free port, which the client later reads back through
    // server.port().
    qw::PageServer server(bridge, kToken);
    if (!server.bind(0)) return 1;
    // The server runs on its own thread with everything captured by reference. It is stopped and
    // joined before these locals leave the block.
    std::thread serving([&] { server.run(); });

    httplib::Client client("127.0.0.1", server.port());
    // Keep-alive and no Nagle delay make every request reuse one TCP connection and send at once,
    // so the figures hold request handling rather than connection setup.
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    httplib::Headers headers = {{"X-Quillwork-Token", kToken}};
    const std::string body = callBody("option2");
    // A bridge call counts as done only with status 200 and the text lb3Div in the reply, so an
    // answer without the expected markup fails the round.
    auto bridgeCall = [&] {
      auto result = client.Post("/bridge", headers, body, "application/json");
      return result && result->status == 200 && result->body.find("lb3Div") != std::string::npos;
    };
    // The same snapshot to a method no bean has: HTTP and JSON without the database.
    const std::string unroutedBody = callBody("noSuchMethod");
    auto unroutedCall = [&] {
      auto result = client.Post("/bridge", headers, unroutedBody, "application/json");
      return result && result->status == 200;
    };
    // The same body posted to a page, which answers the page: HTTP with a body, no JSON.
    auto postedPage = [&] {
      auto result = client.Post("/djjc.htm", headers, body, "application/json");
      return result && result->status == 200;
    };
    // No HTTP here: the select markup is built in process straight from the budget database, which
    // isolates the database part of the bridge call.
    auto selectOnly = [&] {
      return !qw::Renderers(budget).getSelect("select lb,lb from b_lb3", "LB3", " size=1 ").empty();
    };
    auto staticPage = [&] {
      auto result = client.Get("/djjc.htm", headers);
      return result && result->status == 200;
    };
    // The lambda times one request in milliseconds on the steady clock. It records the time even
    // when the request failed and returns whether it succeeded.
    auto timed = [](auto& request, std::vector<double>& into) {
      auto start = Clock::now();
      bool ok = request();
      into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      return ok;
    };

    // Fifty unrecorded warm-up rounds come first. staticPage runs only when bridgeCall succeeded,
    // and the results are ignored.
    for (int i = 0; i < 50; ++i) bridgeCall() && staticPage();
    std::vector<double> bridgeTimes, pageTimes, unroutedTimes, selectTimes, postedTimes;
    // The five measurements are taken in a fixed order within each round, so slow drift over the
    // run touches all of them alike. Short-circuiting stops at the first failure and ends the
    // loop.
    for (int i = 0; i < rounds; ++i) {
      if (!timed(bridgeCall, bridgeTimes) || !timed(staticPage, pageTimes) || !timed(unroutedCall, unroutedTimes) ||
          !timed(selectOnly, selectTimes) || !timed(postedPage, postedTimes)) {
        std::fprintf(stderr, "request failed in round %d\n", i);
        status = 1;
        break;
      }
    }
    server.stop();
    serving.join();
    // Figures are printed only after every round completed, so each vector then holds rounds
    // values.
    if (status == 0) {
      double bridge50 = percentile(bridgeTimes, 0.50), bridge99 = percentile(bridgeTimes, 0.99);
      double page50 = percentile(pageTimes, 0.50), page99 = percentile(pageTimes, 0.99);
      std::printf("rounds: %d (LB.option2 with a three-frame snapshot of %zu bytes)\n", rounds, body.size());
      std::printf("bridge round trip  p50 %.3f ms  p99 %.3f ms\n", bridge50, bridge99);
      std::printf("static page        p50 %.3f ms  p99 %.3f ms\n", page50, page99);
      std::printf("parts (p50): same body posted to a page %.3f ms; bridge call without database %.3f ms; "
                  "getSelect alone in process %.3f ms\n",
                  percentile(postedTimes, 0.50), percentile(unroutedTimes, 0.50), percentile(selectTimes, 0.50));
      // The ratio divides the bridge time by the static time; for example 1.2 ms against 0.6 ms
      // prints 2.00.
      std::printf("ratio bridge/static  p50 %.2f  p99 %.2f\n", bridge50 / page50, bridge99 / page99);
      // Both conditions must hold: 1.1 ms against a static 0.6 ms is met (1.1 <= 1.2 and < 5),
      // while 1.3 ms against 0.6 ms is not.
      std::printf("goal p50 <= 2x static and < 5 ms: %s\n", bridge50 <= 2 * page50 && bridge50 < 5 ? "met" : "NOT met");
    }
  }
  std::filesystem::remove_all(dir);
  return status;
}
