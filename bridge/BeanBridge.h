#pragma once

#include <string>
#include <vector>

#include "bridge/PageDocument.h"
#include "bridge/Routes.h"
#include "store/SQLTools.h"

namespace qw {

// What one bridge call gives back to the page script.
struct BridgeAnswer {
  bool result = false;
  std::vector<PageOp> ops;
  std::string open;  // an address to show in a new window, or empty
};

// The bean bridge of the page view: routes userBeans calls to their beans and
// keeps the current form and the session store between calls. The database
// objects are borrowed for the whole run.
class BeanBridge {
 public:
  BeanBridge(SQLTools& quota, SQLTools& budget, std::string workingDirectory);
  virtual ~BeanBridge() = default;

  // Runs one call against the frames the page showed; unknown bean or method
  // gives false and changes nothing.
  BridgeAnswer userBeans(const BeanCall& call, PageDocument document);

  // Form capture before a form is posted: when the posted text holds
  // "title=", the current form becomes the form of the page of that title.
  bool capture(const std::string& postData, const PageDocument& document);

  FieldMap& formFields() { return state_.formFields; }
  FieldMap& sessionFields() { return state_.sessionFields; }
  const std::string& workingDirectory() const { return state_.workingDirectory; }

 private:
  BridgeState state_;
};

}  // namespace qw
