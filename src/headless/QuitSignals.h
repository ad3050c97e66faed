#pragma once
// SIGTERM, SIGINT and SIGHUP for the scripted driver. The handler only notes which signal
// came and puts standard input at its end; the driver sees the note between commands and
// then quits as the system's exit event would, so that a workout under way is saved. A
// read of the next command that waits on standard input returns at once, interrupted or
// at the end.
//
// Thread: install once from main, before reading commands.

namespace pacelink::driver {

void catchQuitSignals();
// The signal that asked the driver to quit, or 0.
int quitSignal();

}  // namespace pacelink::driver
