#pragma once

#include <string>

namespace qw::test {

// A tree document of `levels` items, each the only child of the one above:
// root `tree`, then `node` elements with a name ("L.n") and a code.
std::string nestedTree(int levels);

}  // namespace qw::test
