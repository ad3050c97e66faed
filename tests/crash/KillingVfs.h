#pragma once
// A SQLite file system that passes everything to the default one and counts the writes and
// syncs of the store's files (every file whose name holds "data.db"). When the count
// reaches the chosen number the process kills itself with SIGKILL, before or after that
// write or sync, as a power cut or a killed app would stop it there.
//
// Contract: `install` registers the file system as SQLite's default once, before any
// connection is opened; it is process-wide and stays until the process ends.

#include <cstdint>

namespace pacelink::crash {

enum class KillWhen { Before, After };

// killAt 0 never kills; the count still runs, and `operations` tells it.
void install(std::uint64_t killAt, KillWhen when);
std::uint64_t operations();

}  // namespace pacelink::crash
