#pragma once
// The day's automatic backup, run once the main window is up.

namespace horavia {

class Shell;

// Makes today's automatic backup of the current data folder when this start is the day's
// first, under the hourglass; a failure is told in one message, and the next start tries again.
void runAutomaticBackupAtStart(Shell& shell);

} // namespace horavia
