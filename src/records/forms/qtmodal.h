/*
 * Declares the Qt implementation of the modal service: callers work through the ModalService
 * interface, while the object keeps a replaceable parent widget and a printer between calls.
 */
#pragma once
// The real dialogs behind ModalService.

#include <QPointer>
#include <memory>
#include <QWidget>

#include "records/modal.h"

class QPrinter;

namespace horavia {

class QtModalService final : public ModalService {
public:
    explicit QtModalService(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    MsgAnswer message(const MessageRequest& request) override;
    std::optional<std::string> openFile(const FileDialogRequest& request) override;
    std::optional<std::string> saveFile(const FileDialogRequest& request) override;
    std::unique_ptr<PrintTarget> printerSetup(bool landscape) override;
    void printPreview(const PrintDocument& document) override;
    void beginBusy() override;
    void endBusy() override;
    void pumpEvents() override;

private:
    // Not owned; becomes null by itself when the widget is destroyed.
    QPointer<QWidget> m_parent;
    // Shared ownership: another holder can keep the printer alive after this service is gone.
    std::shared_ptr<QPrinter> m_printer;
};

} // namespace horavia
