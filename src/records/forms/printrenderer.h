#pragma once
// The one renderer of printouts: draws a PrintDocument on a printer or into a PDF.

#include <QString>

#include "records/modal.h"
#include "records/printing.h"

class QPrinter;

namespace horavia {

// Draws every page; positions are from the printable area's top-left corner.
PrintOutcome renderDocument(const PrintDocument& document, QPrinter& printer);
// Convenience for tests and "print to file": a PDF at `path`.
PrintOutcome printToPdf(const PrintDocument& document, const QString& path);

} // namespace horavia
