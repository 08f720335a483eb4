#pragma once
// File menu entry points: each shows its dialog modally over the main window.

namespace horavia {

class Shell;

void execBackup(Shell& shell);
void execRestore(Shell& shell);

} // namespace horavia
