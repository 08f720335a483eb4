#pragma once
// What the run sequence needs from its window: message boxes, the caption and the progress bar.
// The Win32 and Qt windows implement it; tests answer it from a script.

#include <string>

namespace horavia::uninstall {

class UninstallUi {
public:
    enum class Icon { Error, Question, Warning, Information };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };

    struct Message {
        std::string text;
        std::string caption;
        Icon icon = Icon::Information;
        Buttons buttons = Buttons::Ok;
        bool defaultNo = false; // No is the preselected button
        bool owned = false;     // owned by the window rather than by no window
    };

    virtual ~UninstallUi() = default;
    virtual Answer messageBox(const Message& message) = 0;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void setProgress(int percent) = 0;
    // Handles pending window messages so the window repaints.
    virtual void processEvents() = 0;
};

} // namespace horavia::uninstall
