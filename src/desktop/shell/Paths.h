#pragma once
// Where the desktop app keeps its files, after the XDG base directories: the documents
// (data.db) in $XDG_DATA_HOME/pacelink, else ~/.local/share/pacelink; the app's own
// temporary files in $XDG_CACHE_HOME/pacelink/tmp, else ~/.cache/pacelink/tmp. A relative
// XDG path is ignored, as the XDG rules say. The temporary directory is created on start
// and readable by its owner only, since the app deletes files there and nowhere else.

#include <optional>
#include <string>

namespace pacelink::desktop {

std::string defaultDocumentsDir();
std::string defaultTemporaryDir();
// Creates the directory (and its parents) with owner-only access; the problem when it fails.
std::optional<std::string> makePrivateDirectory(const std::string& path);

}  // namespace pacelink::desktop
