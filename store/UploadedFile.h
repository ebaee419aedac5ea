#pragma once

#include <string>

namespace qw {

// Files chosen in a page reach the process only as uploads: stored under the
// working directory's "uploads" folder with a name the process chose.
constexpr const char* kUploadFolder = "uploads";

// The file that an answered upload path ("uploads/NAME") names in the
// working directory; empty unless the path is exactly that shape and names
// a regular file there (no "..", no other folder, no link leading
// elsewhere). Beans open no other path that a page sends.
std::string uploadedFile(const std::string& workingDirectory, const std::string& path);

}  // namespace qw
