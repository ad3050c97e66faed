#pragma once
// Writing a whole file or none of it: the bytes go into a temporary file beside the
// destination, are flushed to the disk, and only then take the destination's name, so a
// failed or interrupted export never leaves half a file, and an existing file is replaced
// in one step. Plain POSIX calls on the calling thread.

#include <string>

namespace pacelink::exportcli {

// Empty when `data` now stands at `path`; otherwise the system's reason, and nothing of the
// attempt is left behind.
std::string writeWholeFile(const std::string& path, const std::string& data);

}  // namespace pacelink::exportcli
