/*
 * Answers dialog calls from queues that a test fills beforehand, after logging each request.
 * Answers are taken from the front. openFile() and saveFile() draw on the same queue, so their
 * answers must be queued in the order of the calls. An empty queue means the default button or a
 * cancelled dialog.
 */
#include "scriptedmodal.h"

namespace horavia::test {
namespace {

MsgAnswer defaultAnswer(const MessageRequest& r)
{
    // Indexed by the numeric value of r.buttons, so the rows must keep that enumeration's order.
    static const std::vector<std::vector<MsgAnswer>> table = {
        {MsgAnswer::Ok},
        {MsgAnswer::Ok, MsgAnswer::Cancel},
        {MsgAnswer::Yes, MsgAnswer::No},
        {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel},
        {MsgAnswer::Retry, MsgAnswer::Cancel},
        {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore},
    };
    const auto& answers = table[static_cast<std::size_t>(r.buttons)];
    const auto i = static_cast<std::size_t>(r.defaultButton);
    // An index past the row's end gives the first button: 2 on the Yes/No row gives Yes.
    return i < answers.size() ? answers[i] : answers.front();
}

} // namespace

MsgAnswer ScriptedModal::message(const MessageRequest& request)
{
    messages.push_back(request);
    // Runs before the queue is looked at, so the hook can still push this box's answer.
    if (onMessage)
        onMessage(request);
    if (messageAnswers.empty())
        return defaultAnswer(request);
    const MsgAnswer a = messageAnswers.front();
    messageAnswers.pop_front();
    return a;
}

std::optional<std::string> ScriptedModal::openFile(const FileDialogRequest& request)
{
    openDialogs.push_back(request);
    if (fileAnswers.empty())
        return std::nullopt;
    auto a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

std::optional<std::string> ScriptedModal::saveFile(const FileDialogRequest& request)
{
    saveDialogs.push_back(request);
    if (fileAnswers.empty())
        return std::nullopt;
    auto a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

std::unique_ptr<PrintTarget> ScriptedModal::printerSetup(bool landscape)
{
    printerSetups.push_back(landscape);
    bool chosen = false;
    if (!printerAnswers.empty()) {
        chosen = printerAnswers.front();
        printerAnswers.pop_front();
    }
    if (!chosen)
        return nullptr;
    // The target shares `printed` but copies printOutcome, so set the outcome before this call.
    return std::make_unique<RecordingPrintTarget>(printed, printOutcome);
}

std::vector<std::string> ScriptedModal::texts() const
{
    std::vector<std::string> out;
    for (const auto& m : messages)
        out.push_back(m.text);
    return out;
}

} // namespace horavia::test
