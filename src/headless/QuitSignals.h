#pragma once
// SIGTERM, SIGINT and SIGHUP for the scripted driver. The handler only notes which signal
// came; the driver sees it between commands and then quits as the system's exit event
// would, so that a workout under way is saved. The handler interrupts a read of the next
// command that waits on standard input, so the note is seen at once.
//
// Thread: install once from main, before reading commands.

namespace pacelink::driver {

void catchQuitSignals();
// The signal that asked the driver to quit, or 0.
int quitSignal();

}  // namespace pacelink::driver
