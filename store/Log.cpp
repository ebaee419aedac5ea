/*
 * Appends numbered debug entries to a fixed-name text file in the given working directory. The
 * first write of each run truncates the file. A process-wide mutex serialises writes from all Log
 * objects.
 */
#include "store/Log.h"

#include <cstdio>
#include <iostream>
#include <mutex>

namespace qw {

namespace {
std::mutex fileMutex;
// Shared by every Log object, so only the first successful append in the process truncates the
// file. After a failed creation that entry is lost and creation is tried again on the next append.
bool fileCreatedThisRun = false;
}  // namespace

Log::Log(std::string workingDirectory) : path_(std::move(workingDirectory) + "/" + fileName()) {}

const char* Log::fileName() { return "系统调试信息.txt"; }

// step_ is incremented before use and outside the mutex, so each header from one Log is numbered
// one above its previous header.
std::string Log::header() { return "第 " + std::to_string(++step_) + " 步：\n"; }

void Log::info(const std::string& message) { append(header() + "信息： " + message + "\n\n"); }

void Log::output(const std::string& message, const std::string& text) {
  append(header() + "信息： " + message + "\n" + "输出内容： " + text + "\n\n");
}

void Log::outputList(const std::string& message, const TextList& items) {
  std::string text;
  for (const auto& item : items) text += item + " ,";
  output(message, text);
}

void Log::outputMap(const std::string& message, const TextMap& entries) {
  std::string text;
  for (const auto& [key, value] : entries) text += key + "=" + value + ",  ";
  output(message, text);
}

// Logging never changes the outcome of the operation that logs: a file that
// cannot be written costs a line on standard error and nothing else.
void Log::append(const std::string& entry) {
  std::lock_guard<std::mutex> lock(fileMutex);
  if (!fileCreatedThisRun) {
    std::FILE* created = std::fopen(path_.c_str(), "w");
    if (!created) {
      std::cerr << "错误信息文件:" << path_ << "没有成功创建!" << std::endl;
      return;
    }
    std::fclose(created);
    fileCreatedThisRun = true;
  }
  // The file is opened and closed for every entry, so each entry reaches the file before append
  // returns.
  std::FILE* file = std::fopen(path_.c_str(), "a");
  if (!file) {
    std::cerr << entry << std::endl;
    return;
  }
  std::fputs(entry.c_str(), file);
  std::fputs("\n", file);
  std::fclose(file);
}

}  // namespace qw
