// Printing the editor's text: the whole text as one job, page by page, in the editor's font,
// filling the printer's printable area.
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

#include "platform/CodePage.h"
#include "platform/editor/RichEdit.h"
#include "platform/printing/Printer.h"

namespace {

constexpr int kTwipsPerInch = 1440;
constexpr qreal kTabStopDistance = 80;  // the editing widgets' tab stops, in screen pixels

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

// Draws one page of the laid-out text: the part of the document that falls on it.
void DrawPage(const QTextDocument& doc, int page, QPainter& painter, const QColor& color) {
    const QSizeF size = doc.pageSize();
    const QRectF onDocument(0, page * size.height(), size.width(), size.height());
    painter.save();
    painter.translate(0, -onDocument.top());
    painter.setClipRect(onDocument);
    QAbstractTextDocumentLayout::PaintContext context;
    // The lines to draw: a line that did not fit was moved to start exactly where the next
    // page does, and the last line of the previous page ends there; neither belongs here.
    context.clip = onDocument.adjusted(0, 0.5, 0, -0.5);
    context.palette.setColor(QPalette::Text, color);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}

}  // namespace

void TRichEdit::Print(const QString& caption) {
    TPrinter& printer = *Printer();
    printer.Title = caption;
    printer.BeginDoc();
    const JobGuard guard(printer);

    const int dpiX = printer.PixelsPerInchX();
    const int dpiY = printer.PixelsPerInchY();
    const QRect twips = PageRectangle(printer);

    // A copy of the text, laid out for the printer at its resolution: the same page size
    // on every page, the editor's font and tab stops, long lines broken to the page width.
    // Read through this control's own interface, so it holds for either editing widget.
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(printer.Handle().device());
    doc.setDefaultFont(font_.ToQFont());
    doc.setDocumentMargin(0);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(kTabStopDistance);  // Qt scales it to the printer
    doc.setDefaultTextOption(option);
    QString text = CodePage::Decode(Text());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    doc.setPlainText(text);
    doc.setPageSize(QSizeF(static_cast<double>(twips.width()) * dpiX / kTwipsPerInch,
                           static_cast<double>(twips.height()) * dpiY / kTwipsPerInch));

    // The first page is open already, so an empty text gives one empty page; every page
    // after it starts only while text remains.
    const int pages = doc.pageCount();
    const QColor color = ColorToQColor(font_.Color);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) printer.NewPage();
        DrawPage(doc, page, printer.Handle(), color);
    }
    printer.EndDoc();
}
