/*
 * Wraps a shared pugixml document with loading, serialising, attribute helpers and searches over a
 * tree of "node" elements that carry dm codes and names. Every walk goes through forEachElement,
 * an iterative pre-order traversal with a depth limit. findNode, depth, forEachItem and
 * forEachLeaf are built on it. The option and path helpers turn found items into option tags and
 * "|"-joined name paths.
 */
#include "quota/XMLTools.h"

#include <limits>
#include <sstream>

#include "store/TextTools.h"

namespace qw {

XMLTools::XMLTools() : document_(std::make_shared<pugi::xml_document>()) {}

bool XMLTools::loadXml(const std::string& text) {
  document_ = std::make_shared<pugi::xml_document>();
  pugi::xml_parse_result result =
      document_->load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
  // A failed parse leaves an empty document rather than a partial one.
  if (!result) document_->reset();
  return static_cast<bool>(result);
}

bool XMLTools::loadTree(const std::string& text) { return loadXml(text) && root(); }

XmlNode XMLTools::root(const std::string& elementName) const { return document_->child(elementName.c_str()); }

std::string XMLTools::serialise() const {
  std::ostringstream out;
  // The output is raw, with no declaration, and empty elements are written as a start tag and an
  // end tag.
  document_->save(out, "", pugi::format_raw | pugi::format_no_declaration | pugi::format_no_empty_element_tags,
                  pugi::encoding_utf8);
  return out.str();
}

namespace {

XmlNode firstElement(XmlNode parent) {
  XmlNode child = parent.first_child();
  while (child && child.type() != pugi::node_element) child = child.next_sibling();
  return child;
}

XmlNode nextElement(XmlNode element) {
  XmlNode sibling = element.next_sibling();
  while (sibling && sibling.type() != pugi::node_element) sibling = sibling.next_sibling();
  return sibling;
}

}  // namespace

// Walks by the links between elements, without a call per level, so a
// document of any depth is walked without exhausting the stack.
void XMLTools::forEachElement(XmlNode top, int deepest, const std::function<bool(XmlNode, int)>& visit) {
  // Depth 1 is top's child elements. A deepest value below 1 visits nothing, and top itself is
  // never visited.
  if (!top || deepest < 1) return;
  XmlNode at = firstElement(top);
  int depth = 1;
  while (at) {
    if (!visit(at, depth)) return;
    // Elements at the deepest level are visited, but their children are not.
    XmlNode child = depth < deepest ? firstElement(at) : XmlNode();
    if (child) {
      at = child;
      ++depth;
      continue;
    }
    // The walk climbs until an ancestor has a next element sibling, and it ends when it climbs
    // back to top.
    while (at) {
      XmlNode sibling = nextElement(at);
      if (sibling) {
        at = sibling;
        break;
      }
      at = at.parent();
      --depth;
      if (at == top) at = XmlNode();
    }
  }
}

XmlNode XMLTools::findNode(XmlNode start, const std::string& elementName, const std::string& attrName,
                           const std::string& attrValue) {
  auto matches = [&](XmlNode element) {
    if (elementName != element.name()) return false;
    pugi::xml_attribute attribute = element.attribute(attrName.c_str());
    return attribute && attrValue == attribute.value();
  };
  if (!start) return {};
  // start itself is tried before its descendants. After that, the first match in document order
  // wins, because returning false stops the walk.
  if (start.type() == pugi::node_element && matches(start)) return start;
  XmlNode hit;
  forEachElement(start, std::numeric_limits<int>::max(), [&](XmlNode element, int) {
    if (matches(element)) hit = element;
    return !hit;
  });
  return hit;
}

int XMLTools::depth() const {
  int deepest = 0;
  // Starting from the document node makes the root element depth 1.
  forEachElement(*document_, std::numeric_limits<int>::max(), [&](XmlNode, int depth) {
    if (depth > deepest) deepest = depth;
    return true;
  });
  return deepest;
}

TextList XMLTools::childAttrs(XmlNode parent, const std::string& elementName, const std::string& attrName) {
  TextList values;
  for (XmlNode child : parent.children(elementName.c_str())) values.push_back(getAttr(child, attrName));
  return values;
}

std::string XMLTools::getAttr(XmlNode element, const std::string& attrName) {
  return element.attribute(attrName.c_str()).value();
}

void XMLTools::setAttr(XmlNode element, const std::string& attrName, const std::string& value) {
  pugi::xml_attribute attribute = element.attribute(attrName.c_str());
  // An existing attribute is overwritten, so an element never carries the same attribute twice.
  if (!attribute) attribute = element.append_attribute(attrName.c_str());
  attribute.set_value(value.c_str());
}

XmlNode XMLTools::appendNode(XmlNode parent, const std::string& elementName) {
  return parent.append_child(elementName.c_str());
}

XmlNode XMLTools::findItem(const std::string& code) const { return findNode(root(), "node", "dm", code); }

std::string XMLTools::pathOf(XmlNode item) {
  std::string path;
  // The walk goes upward while elements are named "node", so the enclosing root ends it; items A
  // then B give "A|B|".
  for (XmlNode at = item; at && std::string(at.name()) == "node"; at = at.parent())
    path = getAttr(at, "name") + "|" + path;
  return path;
}

std::string XMLTools::treePath(const std::string& code) const {
  XmlNode item = findItem(code);
  return item ? pathOf(item) : "";
}

// Drops the first two bytes of the name; a shorter name gives an empty string.
std::string XMLTools::withoutLevel(const std::string& name) { return name.size() >= 2 ? name.substr(2) : ""; }

bool XMLTools::isItemCode(const std::string& text) {
  // The code must be exactly 19 characters: "DM", one decimal digit, then 16 upper-case hex
  // digits.
  if (text.size() != 19 || text.compare(0, 2, "DM") != 0 || text[2] < '0' || text[2] > '9') return false;
  return text.find_first_not_of("0123456789ABCDEF", 3) == std::string::npos;
}

std::string XMLTools::itemName(const std::string& code, bool dropLevel) const {
  XmlNode item = findItem(code);
  if (!item) return "";
  std::string name = getAttr(item, "name");
  return dropLevel ? withoutLevel(name) : name;
}

// Items deeper than a tree may grow are never walked; such a document is not
// stored any more, and an old one costs no more than nine levels.
void XMLTools::forEachItem(const std::function<void(XmlNode)>& visit) const {
  forEachElement(root(), kDeepestTreeLevel, [&](XmlNode item, int) {
    // Only elements with a non-empty dm attribute count as items.
    if (!getAttr(item, "dm").empty()) visit(item);
    return true;
  });
}

void XMLTools::forEachLeaf(const std::function<void(XmlNode)>& visit) const {
  forEachElement(root(), kDeepestTreeLevel, [&](XmlNode item, int) {
    // A leaf is any element without a child element, whether or not it has a dm attribute.
    if (!firstElement(item)) visit(item);
    return true;
  });
}

std::string XMLTools::optionsAll() const {
  std::string options;
  forEachItem([&](XmlNode item) { options += optionTag(getAttr(item, "dm"), pathOf(item)); });
  return options;
}

std::string XMLTools::optionsLeaves() const {
  std::string options;
  forEachLeaf([&](XmlNode leaf) { options += optionTag(getAttr(leaf, "dm"), pathOf(leaf)); });
  return options;
}

std::string XMLTools::optionsChildren(const std::string& code) const {
  std::string options;
  XmlNode item = findItem(code);
  if (!item) return options;
  for (XmlNode child : item.children("node"))
    options += optionTag(getAttr(child, "dm"), withoutLevel(getAttr(child, "name")));
  return options;
}

std::string XMLTools::dataIsland(const std::string& listName) const {
  // Both the list name and the serialised document are HTML-escaped.
  return "<XML id=\"" + htmlEscape(listName) + "Xml\">" + htmlEscape(serialise()) + "</XML>";
}

}  // namespace qw
