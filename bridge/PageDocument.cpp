/*
 * Holds the frame snapshots of one call, answers form reads from them and records writes as
 * PageOps instead of changing the snapshots. Named-frame operations go through findDocument, while
 * the top variants use the optional top snapshot only. Writes are accepted only for ids the
 * snapshot lists, and ops() returns them in call order.
 */
#include "bridge/PageDocument.h"

#include <utility>

#include "store/TextTools.h"

namespace qw {

namespace {

// Every element of every form; a later element of the same name wins.
FieldMap readFormOf(const FrameSnapshot& document) {
  FieldMap fields;
  // Null names are keyed as "NULL"; for forms ("a","1"), (none,"x"), ("a","2") the map is {a:"2",
  // NULL:"x"}.
  for (const auto& [name, value] : document.forms) fields[name.value_or("NULL")] = value;
  return fields;
}

}  // namespace

PageDocument::PageDocument(std::vector<FrameSnapshot> frames, std::optional<FrameSnapshot> top)
    : frames_(std::move(frames)), top_(std::move(top)) {}

const FrameSnapshot* PageDocument::findDocument(const std::string& title) const {
  for (const FrameSnapshot& frame : frames_) {
    if (frame.title == title) return &frame;
  }
  // The first frame with an equal title wins; with titles ["menu","work"], a request for "x" falls
  // back to "work", and only an empty frame list yields null.
  return frames_.empty() ? nullptr : &frames_.back();
}

FieldMap PageDocument::readForm(const std::string& title) const {
  const FrameSnapshot* document = findDocument(title);
  return document ? readFormOf(*document) : FieldMap{};
}

bool PageDocument::setElementHtml(const std::string& title, const std::string& id, const std::string& html) {
  const FrameSnapshot* document = findDocument(title);
  // An unknown frame or an id the snapshot does not list records nothing and returns false.
  if (!document || !document->elements.contains(id)) return false;
  ops_.push_back({document->path, "html", id, html});
  return true;
}

bool PageDocument::setFieldValue(const std::string& title, const std::string& name, const std::string& value) {
  return setValueIn(findDocument(title), name, value);
}

const FrameSnapshot* PageDocument::topDocument() const { return top_ ? &*top_ : nullptr; }

FieldMap PageDocument::readTopForm() const { return top_ ? readFormOf(*top_) : FieldMap{}; }

bool PageDocument::setTopFieldValue(const std::string& name, const std::string& value) {
  return setValueIn(topDocument(), name, value);
}

// Only text and hidden inputs take a value; selects, text areas and buttons
// are left as they are.
bool PageDocument::setValueIn(const FrameSnapshot* document, const std::string& name, const std::string& value) {
  if (!document) return false;
  auto element = document->elements.find(name);
  if (element == document->elements.end()) return false;
  const std::string type = toUpper(element->second.type);
  // Tag and type pass through toUpper before comparison; an element with an empty type never takes
  // a value.
  if (toUpper(element->second.tag) != "INPUT" || (type != "TEXT" && type != "HIDDEN")) return false;
  ops_.push_back({document->path, "value", name, value});
  return true;
}

}  // namespace qw
