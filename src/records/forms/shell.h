#pragma once
// What a working window needs from the main frame. The frame implements it; form tests
// use a small fake, so forms never depend on the frame's own class.

#include <QWidget>

#include "records/modal.h"
#include "records/programstate.h"

namespace horavia {

class Clock;

class Shell {
public:
    virtual ~Shell() = default;

    virtual ProgramState& state() = 0;
    virtual ModalService& modal() = 0;
    virtual const Clock& clock() const = 0;

    virtual void lockMenus() = 0;
    virtual void unlockMenus() = 0;

    // Shows a widget as a child window of the frame (borderless when asked) and returns it.
    virtual QWidget* addChildWindow(QWidget* form, bool borderless = false) = 0;
    // The parent for modal dialogs.
    virtual QWidget* dialogParent() = 0;
    // Opens the entry form named by ActiveEntryForm again (after a list form closes).
    virtual void reopenEntryForm() = 0;
    // Ends the program at once (File, Exit and the fatal "in use" cases).
    virtual void endProgram() = 0;
};

} // namespace horavia
