#pragma once
// Where the desktop app keeps its files, after the XDG base directories: the documents
// (data.db) in $XDG_DATA_HOME/pacelink, else ~/.local/share/pacelink; the app's own
// temporary files in $XDG_CACHE_HOME/pacelink/tmp, else ~/.cache/pacelink/tmp; its log in
// $XDG_STATE_HOME/pacelink, else ~/.local/state/pacelink. A relative
// XDG path is ignored, as the XDG rules say. These folders are created on start and open to
// their owner alone, since they hold the user's workouts and account and the app deletes
// files in the temporary one.

#include <optional>
#include <string>

namespace pacelink::desktop {

std::string defaultDocumentsDir();
// The app's cache folder, $XDG_CACHE_HOME/pacelink, which holds the temporary directory.
std::string defaultCacheDir();
std::string defaultTemporaryDir();
std::string defaultStateDir();
// Creates the directory (and its parents) and gives it owner-only access, also when it was
// there already; the problem when it fails.
std::optional<std::string> makePrivateDirectory(const std::string& path);

}  // namespace pacelink::desktop
