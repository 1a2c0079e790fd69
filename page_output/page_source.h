#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace lumora {

// What the preview shows: the finished pages of a document. The document component provides
// it; the preview view only reads it.
class PageSource
{
public:
    virtual ~PageSource() = default;

    // Pages of the finished document; at least 1.
    virtual int pageCount() const = 0;
    // Page `index` (from 0) as it was drawn, at its full size in pixels; a null image when the
    // page cannot be read.
    virtual QImage pageImage(int index) const = 0;
    // Page `index` drawn at `size` pixels. A source that keeps its pages' drawing commands
    // draws them again at that size, so a zoomed page stays sharp; this one stretches the
    // bitmap.
    virtual QImage renderPage(int index, QSize size) const
    {
        const QImage page = pageImage(index);
        if (page.isNull() || size.isEmpty() || page.size() == size)
            return page;
        return page.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The document's unit for the pointer position label: "cm" or "in", and how many of the
    // page image's pixels make one unit.
    virtual QString unitName() const = 0;
    virtual double pixelsPerUnit() const = 0;
};

} // namespace lumora
