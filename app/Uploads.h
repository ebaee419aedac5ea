#pragma once

#include <cstddef>
#include <string>

namespace httplib {
class Server;
}

namespace qw {

constexpr std::size_t kMostUploadBytes = 200u * 1024u * 1024u;

// POST /upload: the body is a file chosen in a page, the header
// X-Quillwork-Name its original name (percent-encoded UTF-8). The body is
// streamed into the working directory's uploads folder under a random name
// that keeps the original's extension; the answer is {"path":"uploads/NAME"},
// the only kind of path beans accept (uploadedFile). A body past
// kMostUploadBytes gets 413 and leaves nothing behind. The server's request
// guard (token, host, origin) runs before this route like before any other.
void addUploadRoute(httplib::Server& server, const std::string& workingDirectory);

}  // namespace qw
