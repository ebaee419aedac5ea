#pragma once

#include <string>

#include "bridge/BeanBridge.h"
#include "bridge/PageDocument.h"
#include "bridge/Routes.h"

namespace qw {

// The JSON the page script and the process exchange. A body that is not
// valid JSON, or lacks a member or gives it the wrong kind, reads as false.

// {"page","bean","method","params","frames":[...], optional "top"}
bool parseBridgeRequest(const std::string& body, BeanCall& call, PageDocument& document);
// {"postData","frames":[...]}
bool parseCaptureRequest(const std::string& body, std::string& postData, PageDocument& document);
// {"result", "ops":[{"path","op","id","text"}], "open" only when set,
//  "login": true only when the call waits for a login}
std::string answerJson(const BridgeAnswer& answer);

}  // namespace qw
