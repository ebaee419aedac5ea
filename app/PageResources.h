#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qw {

// One file of the page set compiled into the program.
struct PageResource {
  const char* name;  // file name as stored in pages/
  const char* data;
  std::size_t size;
};

const std::vector<PageResource>& pageResources();

}  // namespace qw
