#pragma once

#include <QColor>

#include "platform/editor/textedit/TextLayout.h"

class QPainter;

namespace textedit {

// How a row is drawn: where, how much of it shows, and in which colours.
struct RowStyle {
    qreal left = 0;     // where x 0 of the row lies on the painter
    qreal top = 0;      // the row's top on the painter
    qreal scrollX = 0;  // x of the row at `left`: what lies before it is out of view
    qreal width = 0;    // how wide the view is: what lies beyond it is not drawn
    qsizetype selStart = 0;
    qsizetype selEnd = 0;  // [selStart, selEnd) is drawn selected
    QColor text;
    QColor highlight;
    QColor highlightedText;
};

// Where the drawing of a row stopped: the first position not drawn, and its x.
struct RowDrawn {
    qsizetype end;
    qreal x;
};

// Draws a row of the layout, in its drawing font, from the first byte whose glyph reaches
// into view to the view's right edge. A selected line break shows as a small selected space
// after the line. The screen and the printer both draw through here.
RowDrawn DrawRow(QPainter& painter, const TextLayout& layout, const TextLayout::Row& row,
                 const RowStyle& style);

}  // namespace textedit
