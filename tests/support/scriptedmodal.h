#pragma once
// A ModalService for tests: records every call and answers from a script.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/modal.h"
#include "records/printing.h"

namespace horavia::test {

// Keeps every document it is asked to print.
class RecordingPrintTarget final : public PrintTarget {
public:
    explicit RecordingPrintTarget(std::shared_ptr<std::vector<PrintDocument>> sink, PrintOutcome outcome = {true, 0, {}})
        : m_sink(std::move(sink)), m_outcome(std::move(outcome))
    {
    }
    PrintOutcome print(const PrintDocument& document) override
    {
        m_sink->push_back(document);
        return m_outcome;
    }

private:
    std::shared_ptr<std::vector<PrintDocument>> m_sink;
    PrintOutcome m_outcome;
};

class ScriptedModal final : public ModalService {
public:
    // --- script ---
    std::deque<MsgAnswer> messageAnswers;                 // when empty: the default button's answer
    std::deque<std::optional<std::string>> fileAnswers;   // when empty: cancelled
    // Printer set-up: true = a printer is chosen (documents land in `printed`), false = cancelled.
    std::deque<bool> printerAnswers;
    PrintOutcome printOutcome{true, 0, {}};
    // Called while a message box is "open", before it is answered (e.g. to release a lock).
    std::function<void(const MessageRequest&)> onMessage;
    // Called while pending window events run in a long loop (e.g. to click its Cancel).
    std::function<void()> onPump;

    // --- record ---
    std::vector<MessageRequest> messages;
    std::vector<FileDialogRequest> openDialogs;
    std::vector<FileDialogRequest> saveDialogs;
    std::vector<bool> printerSetups; // landscape flag of each call
    std::shared_ptr<std::vector<PrintDocument>> printed = std::make_shared<std::vector<PrintDocument>>();
    std::vector<PrintDocument> previewed; // every document shown in the print preview
    int busyDepth = 0;
    int busyCalls = 0;
    int pumpCalls = 0;

    MsgAnswer message(const MessageRequest& request) override;
    std::optional<std::string> openFile(const FileDialogRequest& request) override;
    std::optional<std::string> saveFile(const FileDialogRequest& request) override;
    std::unique_ptr<PrintTarget> printerSetup(bool landscape) override;
    void printPreview(const PrintDocument& document) override { previewed.push_back(document); }
    void beginBusy() override
    {
        ++busyDepth;
        ++busyCalls;
    }
    void endBusy() override { --busyDepth; }
    void pumpEvents() override
    {
        ++pumpCalls;
        if (onPump)
            onPump();
    }

    // Texts of every message shown, in order.
    std::vector<std::string> texts() const;
    const MessageRequest& lastMessage() const { return messages.back(); }
};

} // namespace horavia::test
