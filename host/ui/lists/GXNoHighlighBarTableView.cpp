/*
 * Hides the selection through the palette alone: the highlight is transparent and selected text
 * keeps the normal text colour, while rows stay selectable.
 */
#include "ui/lists/GXNoHighlighBarTableView.h"

GXNoHighlighBarTableView::GXNoHighlighBarTableView(QWidget* parent)
    : QTableView(parent)
{
    QPalette palette = this->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    setPalette(palette);
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}
