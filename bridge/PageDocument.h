#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/Types.h"

namespace qw {

// Tag and type of the first element that carries an id or name.
struct ElementInfo {
  std::string tag;
  std::string type;
};

// One document of the browser as the page script saw it when it made the call.
struct FrameSnapshot {
  std::vector<int> path;  // [i] or [i, j]; empty for the top document
  std::string title;
  // Every element of every form in document order; no name reads as "NULL".
  std::vector<std::pair<std::optional<std::string>, std::string>> forms;
  std::map<std::string, ElementInfo> elements;
};

// A write into a page, sent back to the script that applies it.
struct PageOp {
  std::vector<int> path;
  std::string op;  // "html" or "value"
  std::string id;
  std::string text;
};

// The page document of one call: the frames the browser showed, in the order
// findDocument examines them, and the writes made into them. A title no frame
// carries addresses the last frame examined, which is the work page.
class PageDocument {
 public:
  PageDocument() = default;
  explicit PageDocument(std::vector<FrameSnapshot> frames, std::optional<FrameSnapshot> top = std::nullopt);

  const FrameSnapshot* findDocument(const std::string& title) const;
  FieldMap readForm(const std::string& title) const;
  bool setElementHtml(const std::string& title, const std::string& id, const std::string& html);
  bool setFieldValue(const std::string& title, const std::string& name, const std::string& value);

  // The top document itself, which the operations above never examine; only
  // pages without frames (the login page) are reached through it.
  const FrameSnapshot* topDocument() const;
  FieldMap readTopForm() const;
  bool setTopFieldValue(const std::string& name, const std::string& value);

  const std::vector<PageOp>& ops() const { return ops_; }

 private:
  bool setValueIn(const FrameSnapshot* document, const std::string& name, const std::string& value);

  std::vector<FrameSnapshot> frames_;
  std::optional<FrameSnapshot> top_;
  std::vector<PageOp> ops_;
};

}  // namespace qw
