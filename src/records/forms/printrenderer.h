#pragma once
// The one renderer of printouts: draws a PrintDocument on a printer or into a PDF.

#include <QPageSize>
#include <QString>

#include <optional>

#include "records/modal.h"
#include "records/printing.h"

class QPrinter;

namespace horavia {

// Draws every page; positions are from the printable area's top-left corner. A document
// wider or taller than the printable area is drawn smaller, in proportion, to fit it.
PrintOutcome renderDocument(const PrintDocument& document, QPrinter& printer);
// Convenience for tests and "print to file": a PDF at `path`, on `pageSize` when given
// (otherwise the printing system's default paper).
PrintOutcome printToPdf(const PrintDocument& document, const QString& path,
                        const std::optional<QPageSize>& pageSize = std::nullopt);

} // namespace horavia
