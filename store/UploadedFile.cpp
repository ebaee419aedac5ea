/*
 * Maps "uploads/NAME" to that file under the working directory, or to an empty string unless NAME
 * is one plain entry and the folder and file are a real directory and regular file.
 */
#include "store/UploadedFile.h"

#include <filesystem>

namespace qw {

std::string uploadedFile(const std::string& workingDirectory, const std::string& path) {
  std::string prefix = std::string(kUploadFolder) + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return "";
  std::string name = path.substr(prefix.size());
  // The length 3 keeps the NUL byte in the set of rejected characters.
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    return "";
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path folder = fs::path(workingDirectory) / kUploadFolder;
  if (fs::symlink_status(folder, error).type() != fs::file_type::directory) return "";
  fs::path file = folder / name;
  if (fs::symlink_status(file, error).type() != fs::file_type::regular) return "";
  return file.string();
}

}  // namespace qw
