/*
 * Builds a chain of nested node elements, writing every opening tag before the matching run of
 * closing tags.
 */
#include "tests/support/Documents.h"

namespace qw::test {

std::string nestedTree(int levels) {
  std::string text = "<tree>";
  for (int level = 1; level <= levels; ++level)
    text += "<node name=\"" + std::to_string(level % 10) + ".n\" dm=\"DM" + std::to_string(level % 10) + "X" +
            std::to_string(level) + "\">";
  for (int level = 1; level <= levels; ++level) text += "</node>";
  return text + "</tree>";
}

}  // namespace qw::test
