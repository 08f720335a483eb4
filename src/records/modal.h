#pragma once
// Every modal interaction goes through this service, so each window can be driven with
// scripted answers in tests. The Qt implementation shows real dialogs.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace horavia {

struct PrintDocument;

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageRequest {
    std::string text;
    std::string title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = 0; // 0 = first button, 1 = second, 2 = third
    // Captions in place of the standard ones, in button order ("Post", "Discard", "Cancel");
    // the answers stay those of `buttons`. Escape still gives the cancelling answer.
    std::vector<std::string> captions = {};
};

struct FileDialogRequest {
    std::string title;
    std::string filterName;    // e.g. "Timesheet files"
    std::string filterPattern; // e.g. "*.hvt"
    std::string initialFolder;
    std::string initialName;
    bool fileMustExist = false;
    bool pathMustExist = false;
    bool overwritePrompt = false;
    // Further choices after the first filter, as (name, pattern) pairs, e.g. a second file
    // type a save dialog offers. A save dialog adds the chosen filter's extension to a name
    // typed without one.
    std::vector<std::pair<std::string, std::string>> moreFilters = {};
};

// Outcome of handing a document to a printer.
struct PrintOutcome {
    bool printed = false;
    int errorNumber = 0;     // non-zero: an unexpected failure to report as "Error: "
    std::string description;
};

// A printer chosen in the printer set-up dialog.
class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    virtual PrintOutcome print(const PrintDocument& document) = 0;
};

class ModalService {
public:
    virtual ~ModalService() = default;

    virtual MsgAnswer message(const MessageRequest& request) = 0;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> openFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> saveFile(const FileDialogRequest& request) = 0;
    // The printer set-up dialog; nothing when cancelled. Where no printer is installed the
    // user is told so and offered a target that only shows the print preview, from which the
    // printout can be saved as a PDF; its print() sends nothing and reports no error.
    virtual std::unique_ptr<PrintTarget> printerSetup(bool landscape) = 0;
    // The print preview of `document` on the program's printer, with zoom, page navigation
    // and printing from it; it returns once closed. Services without a screen show nothing.
    virtual void printPreview(const PrintDocument& /*document*/) {}

    // Hourglass pointer; nested calls are counted.
    virtual void beginBusy() = 0;
    virtual void endBusy() = 0;
    // Lets pending window events run (so a Cancel button stays live in long loops).
    virtual void pumpEvents() = 0;

    // Shorthand for a message with one OK button.
    void inform(const std::string& text, const std::string& title, MsgIcon icon = MsgIcon::Information)
    {
        message(MessageRequest{text, title, icon, MsgButtons::Ok, 0});
    }
};

// Shows the hourglass for the lifetime of the guard, restored on every path.
class BusyGuard {
public:
    explicit BusyGuard(ModalService& modal) : m_modal(modal) { m_modal.beginBusy(); }
    ~BusyGuard() { m_modal.endBusy(); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    ModalService& m_modal;
};

} // namespace horavia
