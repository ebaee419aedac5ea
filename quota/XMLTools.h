#pragma once

#include <functional>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "store/Types.h"

namespace qw {

using XmlNode = pugi::xml_node;

// Tree documents nest their items at most this deep.
constexpr int kDeepestTreeLevel = 9;

// The one place the system touches XML: definitions and tree documents are
// loaded, searched, edited and serialised here. Copies share the document.
class XMLTools {
 public:
  XMLTools();
  virtual ~XMLTools() = default;

  // Parses text into a new document; false (and an empty document) when the
  // text is not well-formed XML.
  bool loadXml(const std::string& text);
  // As loadXml, and the document's root element must be `tree`.
  bool loadTree(const std::string& text);
  // The first element of that name at the top of the document (the document
  // element); a null node when absent.
  XmlNode root(const std::string& elementName = "tree") const;
  // Serialised without declaration, indentation or self-closing tags, so the
  // text can also be parsed by a browser's HTML parser.
  std::string serialise() const;

  // How deep elements nest: 1 for a lone document element; 0 when empty.
  int depth() const;
  // Every element below top, depth-first in document order, with its depth
  // below top (1 for top's children), down to `deepest` levels, until visit
  // answers false. Walks any depth without recursion.
  static void forEachElement(XmlNode top, int deepest, const std::function<bool(XmlNode, int)>& visit);
  // First element in depth-first pre-order, starting with start itself, with
  // that name and an attribute equal to value; a null node when none.
  static XmlNode findNode(XmlNode start, const std::string& elementName, const std::string& attrName,
                          const std::string& attrValue);
  static TextList childAttrs(XmlNode parent, const std::string& elementName, const std::string& attrName);
  static std::string getAttr(XmlNode element, const std::string& attrName);
  static void setAttr(XmlNode element, const std::string& attrName, const std::string& value);
  static XmlNode appendNode(XmlNode parent, const std::string& elementName);

  // Tree documents: items are `node` elements with `name` ("L." + text) and
  // `dm` (the code), nested as the hierarchy under the root `tree`.
  XmlNode findItem(const std::string& code) const;
  // The names from the top level down to the item, each followed by "|";
  // empty when no item has the code.
  std::string treePath(const std::string& code) const;
  static std::string pathOf(XmlNode item);
  // The item's name, without its "L." level prefix when asked; empty when no
  // item has the code.
  std::string itemName(const std::string& code, bool withoutLevel) const;
  static std::string withoutLevel(const std::string& name);
  // True for text of a code's shape: "DM", a level digit and 16 upper-case
  // hexadecimal digits.
  static bool isItemCode(const std::string& text);
  // Every item in document order, down to kDeepestTreeLevel levels; leaves
  // are items without element children.
  void forEachItem(const std::function<void(XmlNode)>& visit) const;
  void forEachLeaf(const std::function<void(XmlNode)>& visit) const;
  std::string optionsAll() const;
  std::string optionsLeaves() const;
  std::string optionsChildren(const std::string& code) const;
  // The document as an XML data island for a page: the XML text as the
  // island's text content, which the page script parses as XML; never markup
  // for the page's own HTML parser.
  std::string dataIsland(const std::string& listName) const;

 private:
  std::shared_ptr<pugi::xml_document> document_;
};

}  // namespace qw
