/*
 * Turns the JSON bodies the page script posts into a BeanCall or capture text plus a PageDocument,
 * and turns a BridgeAnswer back into JSON. Reading runs top-down: parseObject, then the call's
 * texts, then readPageDocument, which reads each frame through readFrame, readDocument, readForms
 * and readElements and then the optional top document. Each reader stops with false at the first
 * member that is missing or of the wrong kind, and nothing throws.
 */
#include "bridge/BridgeJson.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace qw {

namespace {

using nlohmann::json;

// Fails when the key is absent or holds a non-string such as a number or null; out is left
// untouched then.
bool readText(const json& object, const char* key, std::string& out) {
  auto member = object.find(key);
  if (member == object.end() || !member->is_string()) return false;
  out = member->get<std::string>();
  return true;
}

// A text that the browser may give as null (a missing name or value).
bool readOptionalText(const json& value, std::optional<std::string>& out) {
  if (value.is_null()) {
    out.reset();
    return true;
  }
  if (!value.is_string()) return false;
  out = value.get<std::string>();
  return true;
}

bool readForms(const json& forms, FrameSnapshot& frame) {
  if (!forms.is_array()) return false;
  for (const json& entry : forms) {
    // Each form entry is a two-item array [name, value]; a null name stays an empty optional and a
    // null value becomes "", so [null, null] stores (none, "").
    if (!entry.is_array() || entry.size() != 2) return false;
    std::optional<std::string> name, value;
    if (!readOptionalText(entry[0], name) || !readOptionalText(entry[1], value)) return false;
    frame.forms.emplace_back(std::move(name), value.value_or(""));
  }
  return true;
}

bool readElements(const json& elements, FrameSnapshot& frame) {
  if (!elements.is_object()) return false;
  // A missing "tag" or "type" reads as null through value() and so as an empty text, while a
  // present value that is neither string nor null fails the whole request.
  for (const auto& [key, element] : elements.items()) {
    if (!element.is_object()) return false;
    std::optional<std::string> tag, type;
    if (!readOptionalText(element.value("tag", json()), tag)) return false;
    if (!readOptionalText(element.value("type", json()), type)) return false;
    frame.elements[key] = {tag.value_or(""), type.value_or("")};
  }
  return true;
}

bool readDocument(const json& object, FrameSnapshot& frame) {
  if (!object.is_object() || !readText(object, "title", frame.title)) return false;
  auto forms = object.find("forms");
  auto elements = object.find("elements");
  return forms != object.end() && elements != object.end() && readForms(*forms, frame) &&
         readElements(*elements, frame);
}

bool readFrame(const json& object, FrameSnapshot& frame) {
  if (!object.is_object()) return false;
  auto path = object.find("path");
  // One or two integer indexes are accepted; an empty or longer path, or any non-integer index,
  // fails before the document part is read.
  if (path == object.end() || !path->is_array() || path->empty() || path->size() > 2) return false;
  for (const json& index : *path) {
    if (!index.is_number_integer()) return false;
    frame.path.push_back(index.get<int>());
  }
  return readDocument(object, frame);
}

bool readPageDocument(const json& body, PageDocument& document) {
  auto frames = body.find("frames");
  if (frames == body.end() || !frames->is_array()) return false;
  std::vector<FrameSnapshot> snapshots;
  for (const json& object : *frames) {
    FrameSnapshot frame;
    if (!readFrame(object, frame)) return false;
    snapshots.push_back(std::move(frame));
  }
  std::optional<FrameSnapshot> top;
  auto topMember = body.find("top");
  if (topMember != body.end() && !topMember->is_null()) {
    top.emplace();
    if (!readDocument(*topMember, *top)) return false;
  }
  // Assigned only after every frame and the top were read, so a failed parse leaves the caller's
  // document as it was.
  document = PageDocument(std::move(snapshots), std::move(top));
  return true;
}

std::optional<json> parseObject(const std::string& body) {
  // With exceptions off, invalid JSON comes back as a discarded value instead of throwing; valid
  // JSON that is not an object, such as an array, is refused too.
  json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace

bool parseBridgeRequest(const std::string& body, BeanCall& call, PageDocument& document) {
  std::optional<json> parsed = parseObject(body);
  if (!parsed) return false;
  BeanCall read;
  if (!readText(*parsed, "page", read.page) || !readText(*parsed, "bean", read.bean) ||
      !readText(*parsed, "method", read.method) || !readText(*parsed, "params", read.params) ||
      !readPageDocument(*parsed, document)) {
    return false;
  }
  call = std::move(read);
  return true;
}

bool parseCaptureRequest(const std::string& body, std::string& postData, PageDocument& document) {
  std::optional<json> parsed = parseObject(body);
  // postData is written before the frames are read, so it may already be set when the result is
  // false.
  return parsed && readText(*parsed, "postData", postData) && readPageDocument(*parsed, document);
}

std::string answerJson(const BridgeAnswer& answer) {
  json ops = json::array();
  for (const PageOp& op : answer.ops) {
    ops.push_back({{"path", op.path}, {"op", op.op}, {"id", op.id}, {"text", op.text}});
  }
  json out = {{"result", answer.result}, {"ops", std::move(ops)}};
  if (!answer.open.empty()) out["open"] = answer.open;
  if (answer.loginRequired) out["login"] = true;
  // Compact output; the replace handler swaps invalid UTF-8 in the texts for the replacement
  // character instead of throwing.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace qw
