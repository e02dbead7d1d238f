// Printing the editor's text: the whole text as one job, page by page, in the editor's font,
// filling the printer's printable area. The text is laid out and drawn by the editing
// widget's own layout and row painter, at the printer's resolution, long lines wrapped to
// the page's width.
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "platform/editor/RichEdit.h"
#include "platform/editor/textedit/RowPainter.h"
#include "platform/editor/textedit/TextBuffer.h"
#include "platform/editor/textedit/TextLayout.h"
#include "platform/printing/Printer.h"

namespace {

constexpr int kTwipsPerInch = 1440;

// Abandons a job that did not reach its end, so a failure on the way leaves the printer idle.
class JobGuard {
  public:
    explicit JobGuard(TPrinter& printer) : printer_(printer) {}
    JobGuard(const JobGuard&) = delete;
    JobGuard& operator=(const JobGuard&) = delete;
    ~JobGuard() { printer_.Abort(); }

  private:
    TPrinter& printer_;
};

// The page rectangle in twips: the whole printable area, no margins of our own.
QRect PageRectangle(TPrinter& printer) {
    return QRect(0, 0, printer.PageWidth() * kTwipsPerInch / printer.PixelsPerInchX(),
                 printer.PageHeight() * kTwipsPerInch / printer.PixelsPerInchY());
}

// The screen's resolution, which the tab stops are measured in.
qreal ScreenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? std::round(screen->logicalDotsPerInchY()) : 100;
}

}  // namespace

void TRichEdit::Print(const QString& caption) {
    TPrinter& printer = *Printer();
    printer.Title = caption;
    printer.BeginDoc();
    const JobGuard guard(printer);

    const QRect twips = PageRectangle(printer);
    const qreal pageWidth =
        static_cast<double>(twips.width()) * printer.PixelsPerInchX() / kTwipsPerInch;
    const qreal pageHeight =
        static_cast<double>(twips.height()) * printer.PixelsPerInchY() / kTwipsPerInch;

    // The text as it is now: the window's events run between pages.
    textedit::TextBuffer text;
    text.SetUtf8(encoding_ != TextEncoding::Encoding::Windows1252);
    text.SetText(Text());
    QPainter& painter = printer.Handle();
    const QPaintDevice* device = painter.device();
    textedit::TextLayout layout(text);
    layout.SetFont(font_.ToQFont(), device,
                   textedit::TextLayout::kScreenTabWidth * device->logicalDpiY() / ScreenDpi());
    layout.SetWrap(true);
    layout.SetBreaks(textedit::TextLayout::Breaks::Typeset);
    layout.SetWidth(pageWidth);
    painter.setFont(layout.DrawingFont());

    textedit::RowStyle style;
    style.width = pageWidth;
    style.text = ColorToQColor(font_.Color);
    // Whole lines on a page: a line that does not fit starts the next one.
    const auto rowsPerPage =
        std::max<qsizetype>(1, static_cast<qsizetype>(pageHeight / layout.LineHeight()));
    // The first page is open already, so an empty text gives one empty page; every page
    // after it starts only while text remains.
    qsizetype onPage = 0;
    for (qsizetype line = 0; line < text.LineCount(); ++line) {
        for (qsizetype first = 0;;) {
            const std::vector<textedit::TextLayout::Row> rows =
                layout.Rows(line, first, rowsPerPage);
            for (const textedit::TextLayout::Row& row : rows) {
                if (onPage == rowsPerPage) {
                    printer.NewPage();
                    onPage = 0;
                }
                style.top = static_cast<qreal>(onPage) * layout.LineHeight();
                DrawRow(painter, layout, row, style);
                ++onPage;
            }
            first += static_cast<qsizetype>(rows.size());
            if (rows.empty() || rows.back().end >= text.LineEnd(line)) break;
        }
    }
    printer.EndDoc();
}
