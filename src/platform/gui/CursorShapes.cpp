/*
 * Maps the program's cursor kinds to Qt cursor shapes and applies them to widgets, and provides a
 * scoped wait cursor for the whole application.
 */
#include "platform/gui/CursorShapes.h"

#include <QGuiApplication>
#include <QWidget>

namespace kv {

Qt::CursorShape CursorShape(TCursor cursor)
{
    switch (cursor) {
    case crDefault:
        return Qt::ArrowCursor;
    case crCross:
        return Qt::CrossCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crHourGlass:
        return Qt::WaitCursor;
    }
    // Reached only for a value outside the listed cursor kinds, which falls back to the arrow.
    return Qt::ArrowCursor;
}

void SetCursor(QWidget& widget, TCursor cursor)
{
    // Unsetting, rather than setting the arrow, lets the widget show its parent's cursor again.
    if (cursor == crDefault)
        widget.unsetCursor();
    else
        widget.setCursor(CursorShape(cursor));
}

TWaitCursor::TWaitCursor()
{
    // Qt override cursors nest, and each destructor restores one of them.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

} // namespace kv
