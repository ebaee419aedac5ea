#include "app/Application.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "app/BrowserWindow.h"
#include "app/PageServer.h"
#include "app/SampleLibrary.h"
#include "bridge/BeanBridge.h"
#include "registers/Login.h"
#include "store/SQLTools.h"
#include "store/Schema.h"

namespace qw {

namespace {

struct CommandLine {
  std::string command;  // "", "init" or "adduser"
  bool sample = false;  // init --sample
  std::string userName;
  std::string directory;
  int port = 0;
  std::string token;
  bool window = true;
};

const char* const kUsage =
    "usage: quillwork [--dir DIR] [--port N] [--token T] [--no-window] [init [--sample] | adduser NAME]";

// 0 asks for any free port.
bool parsePort(const std::string& text, int& port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  port = std::stoi(text);
  return port < 65536;
}

const char* const kBrowserLog = "browser.log";

bool parseCommandLine(int argc, char** argv, CommandLine& line) {
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    bool hasValue = i + 1 < argc;
    if (argument == "--no-window") {
      line.window = false;
    } else if (argument == "--dir" && hasValue) {
      line.directory = argv[++i];
    } else if (argument == "--port" && hasValue) {
      if (!parsePort(argv[++i], line.port)) return false;
    } else if (argument == "--token" && hasValue) {
      line.token = argv[++i];
      if (line.token.empty()) return false;
    } else if (argument == "init" && line.command.empty()) {
      line.command = argument;
    } else if (argument == "--sample" && line.command == "init") {
      line.sample = true;
    } else if (argument == "adduser" && line.command.empty() && hasValue) {
      line.command = argument;
      line.userName = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

bool initDatabases(const std::string& directory) {
  for (auto [file, kind] : {std::pair{kQuotaFile, DatabaseKind::Quota}, std::pair{kBudgetFile, DatabaseKind::Budget}}) {
    std::string error;
    if (!ensureDatabase(directory, file, kind, error)) {
      std::cerr << "quillwork: cannot create " << directory << "/" << file << ": " << error << std::endl;
      return false;
    }
  }
  return true;
}

// A folder of this user alone: created with mode 0700 when missing, and
// refused when it is a link, belongs to someone else or others may enter it.
bool privateFolder(const std::filesystem::path& folder) {
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
  return (info.st_mode & 077) == 0 || chmod(folder.c_str(), 0700) == 0;
}

// The engine keeps its lock files in FIREBIRD_LOCK, by default the shared
// /tmp/firebird, which the first user to run it owns. Each user gets a lock
// folder of their own under the runtime folder (or else the cache folder);
// one chosen by the user is kept.
bool usePrivateLockFolder() {
  if (std::getenv("FIREBIRD_LOCK")) return true;
  std::filesystem::path base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    base = runtime;
  } else if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    base = std::filesystem::path(home) / ".cache";
  } else {
    return false;
  }
  std::filesystem::path folder = base / "quillwork" / "firebird";
  if (!privateFolder(base / "quillwork") || !privateFolder(folder)) return false;
  return setenv("FIREBIRD_LOCK", (folder.string() + "/").c_str(), 1) == 0;
}

bool opened(SQLTools& db, DatabaseKind kind) {
  if (!db.isOpen()) {
    std::string reason = db.openError();
    for (char& c : reason) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    std::cerr << "quillwork: cannot open " << db.path() << ": " << reason << std::endl;
    return false;
  }
  if (isCompleteDatabase(db, kind)) {
    if (kind == DatabaseKind::Quota || ensureFeeSums(db)) return true;
    std::cerr << "quillwork: cannot prepare the fee sums of " << db.path() << " (see the debug file)" << std::endl;
    return false;
  }
  std::cerr << "quillwork: " << db.path()
            << " is not a complete Quillwork database (its creation stopped part-way?); move it away to have a new "
               "one created"
            << std::endl;
  return false;
}

bool initAndCheck(const std::string& directory) {
  if (!initDatabases(directory)) return false;
  SQLTools quota(directory, kQuotaFile);
  if (!opened(quota, DatabaseKind::Quota)) return false;
  SQLTools budget(directory, kBudgetFile);
  return opened(budget, DatabaseKind::Budget);
}

// The sample library goes only into databases that hold no library or
// budgets yet.
int initWithSample(const std::string& directory) {
  if (!initAndCheck(directory)) return 1;
  SQLTools quota(directory, kQuotaFile);
  SQLTools budget(directory, kBudgetFile);
  SampleOutcome outcome = loadSample(quota, budget, directory);
  bool loaded = outcome.status == SampleStatus::Loaded;
  (loaded ? std::cout : std::cerr) << "quillwork: " << sampleOutcomeText(outcome) << std::endl;
  return loaded ? 0 : 1;
}

// The password page's own checks: a name and password that "|" would split
// at login, and an empty password, are refused.
int addUser(const std::string& directory, const std::string& name) {
  if (!initDatabases(directory)) return 1;
  SQLTools budget(directory, kBudgetFile);
  if (!opened(budget, DatabaseKind::Budget)) return 1;
  std::string password;
  std::getline(std::cin, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) {
    std::cerr << "密码不能为空，请输入密码..." << std::endl;
    return 1;
  }
  if ((name + password).find('|') != std::string::npos) {
    std::cerr << "用户名和密码中不能含有“|”，请重新输入..." << std::endl;
    return 1;
  }
  std::string message;
  bool added = Login(budget).insert({{"newUserName", name}, {"newPassword", password}, {"Password", password}}, message);
  (added ? std::cout : std::cerr) << message << std::endl;
  return added ? 0 : 1;
}

// SIGINT and SIGTERM are taken by one thread that stops the server; they are
// blocked everywhere else, so they must be blocked before any thread starts.
sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

int serve(const std::string& directory, const CommandLine& line) {
  sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  if (!initDatabases(directory)) return 1;
  SQLTools quota(directory, kQuotaFile);
  if (!opened(quota, DatabaseKind::Quota)) return 1;
  SQLTools budget(directory, kBudgetFile);
  if (!opened(budget, DatabaseKind::Budget)) return 1;

  BeanBridge bridge(quota, budget, directory);
  PageServer server(bridge, line.token.empty() ? PageServer::randomToken() : line.token);
  if (server.token().empty()) {
    std::cerr << "quillwork: no random token could be made" << std::endl;
    return 1;
  }
  if (!server.bind(line.port)) {
    std::cerr << "quillwork: cannot listen on 127.0.0.1:" << line.port
              << ": the port is in use (is Quillwork already running there?)" << std::endl;
    return 1;
  }
  std::cout << "Quillwork: " << server.address() << std::endl;

  // A stop that comes before the server runs is repeated until it ends.
  std::atomic<bool> stopping = false;
  auto stopServer = [&] {
    while (!stopping) {
      server.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  };
  std::thread signalWatcher([&] {
    int received = 0;
    sigwait(&signals, &received);
    stopServer();
  });
  BrowserWindow window;
  if (line.window) {
    if (window.open(server.launchAddress(), directory + "/" + kBrowserLog))
      window.watch(stopServer);
    else
      std::cerr << "quillwork: no browser found; open the address above" << std::endl;
  }
  server.run();
  stopping = true;
  pthread_kill(signalWatcher.native_handle(), SIGTERM);
  signalWatcher.join();
  window.close();
  return 0;
}

}  // namespace

int runApplication(int argc, char** argv) {
  CommandLine line;
  if (!parseCommandLine(argc, argv, line)) {
    std::cerr << kUsage << std::endl;
    return 2;
  }
  if (!line.directory.empty() && chdir(line.directory.c_str()) != 0) {
    std::cerr << "quillwork: cannot change into " << line.directory << ": " << std::strerror(errno) << std::endl;
    return 1;
  }
  std::string directory = std::filesystem::current_path().string();
  // Databases, logs and uploads are for their owner's eyes only.
  umask(077);
  if (!usePrivateLockFolder()) {
    std::cerr << "quillwork: no private folder for the database engine's lock files (set FIREBIRD_LOCK)" << std::endl;
    return 1;
  }
  if (line.command == "init" && line.sample) return initWithSample(directory);
  if (line.command == "init") return initAndCheck(directory) ? 0 : 1;
  if (line.command == "adduser") return addUser(directory, line.userName);
  return serve(directory, line);
}

}  // namespace qw
