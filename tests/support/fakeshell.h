#pragma once
// A stand-in for the main frame, for form tests: scripted dialogs, a fixed date, and a
// record of what the form asked of the frame.

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "fixedclock.h"
#include "records/forms/shell.h"
#include "scriptedmodal.h"

namespace horavia::test {

class FakeShell final : public Shell {
public:
    ProgramState programState;
    ScriptedModal scripted;
    FixedClock fixedClock;
    int lockCalls = 0;
    int unlockCalls = 0;
    int reopenCalls = 0;
    int endCalls = 0;
    std::vector<QPointer<QWidget>> children;
    QWidget parentWidget;

    ProgramState& state() override { return programState; }
    ModalService& modal() override { return scripted; }
    const Clock& clock() const override { return fixedClock; }
    void lockMenus() override { ++lockCalls; }
    void unlockMenus() override { ++unlockCalls; }
    QWidget* addChildWindow(QWidget* form, bool = false) override
    {
        children.emplace_back(form);
        form->show();
        return form;
    }
    QWidget* dialogParent() override { return &parentWidget; }
    void reopenEntryForm() override { ++reopenCalls; }
    void endProgram() override { ++endCalls; }

    // Deletes the windows the form under test opened, and whatever waits for deletion.
    void deleteChildren()
    {
        for (auto& w : children)
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace horavia::test
