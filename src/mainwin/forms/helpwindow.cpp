/*
 * Builds a fixed-size dialog from the entries of HelpLines(), one grid row per entry. The
 * constructor lays everything out: an optional blue heading in column 0, wrapped text in column 1
 * and an OK button underneath that accepts the dialog. Its first show event then centres it, and
 * m_centred keeps later shows from doing so again.
 */
#include "helpwindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "mainwin/mainwin.h"
#include "records/forms/formkit.h"

namespace horavia {

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmHelp"));
    setWindowTitle(QStringLiteral("Help & Tips"));
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(212, 208, 200));
    grey.setColor(QPalette::WindowText, Qt::black);
    setPalette(grey);
    setAutoFillBackground(true);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, 140);
    int row = 0;
    // The row number advances even for an entry without a heading, so HeadingN and TextN with the
    // same N belong together; an empty heading leaves a gap in the Heading names.
    for (const HelpLine& line : HelpLines()) {
        if (!line.heading.empty()) {
            auto* heading = new QLabel(qs(line.heading), this);
            heading->setObjectName(QStringLiteral("Heading%1").arg(row));
            QPalette blue = heading->palette();
            blue.setColor(QPalette::WindowText, QColor(0, 0, 192));
            heading->setPalette(blue);
            if (line.style == HelpStyle::BoldHeading) {
                QFont f = heading->font();
                f.setBold(true);
                heading->setFont(f);
            }
            if (line.style == HelpStyle::ButtonHeading) {
                heading->setFrameStyle(QFrame::Panel | QFrame::Raised);
                heading->setLineWidth(2);
                heading->setAlignment(Qt::AlignCenter);
                heading->setMargin(3);
                // AlignLeft keeps the label at its own width, so the raised frame hugs the caption
                // instead of stretching across the column.
                grid->addWidget(heading, row, 0, Qt::AlignLeft | Qt::AlignTop);
            } else {
                grid->addWidget(heading, row, 0, Qt::AlignTop);
            }
        }
        auto* text = new QLabel(qs(line.text), this);
        text->setObjectName(QStringLiteral("Text%1").arg(row));
        text->setWordWrap(true);
        // Wrapped text can settle for a narrow width, and the user cannot widen this window, so
        // the minimum keeps the lines readable.
        text->setMinimumWidth(470);
        if (line.style == HelpStyle::BoldText) {
            QFont f = text->font();
            f.setBold(true);
            text->setFont(f);
        }
        grid->addWidget(text, row, 1, Qt::AlignTop);
        ++row;
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    ok->setMinimumWidth(90);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->addLayout(grid);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    // The window follows the layout's size hint, so longer hints make it taller without any size
    // set here.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void HelpWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_centred) {
        m_centred = true;
        CentreForm(this);
    }
}

} // namespace horavia
