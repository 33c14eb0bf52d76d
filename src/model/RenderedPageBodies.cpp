/*
 * Keeps one table from a record's address to the renderer that last marked it, and bodyEncoding()
 * overrides the detected encoding while an entry exists.
 */
#include "RenderedPageBodies.h"

#include <QHash>

namespace {

QHash<const VaraZadorirUrl *, const void *> &marks()
{
    static QHash<const VaraZadorirUrl *, const void *> table;
    return table;
}

} // namespace

// A second mark replaces the first, so the earlier renderer's forget() then finds a foreign value
// and does nothing.
void RenderedPageBodies::markRendered(const VaraZadorirUrl *record, const void *renderer)
{
    if (record)
        marks().insert(record, renderer);
}

// The table holds bare addresses, so call this before the record is destroyed; otherwise a new
// record at that address would count as rendered.
void RenderedPageBodies::forget(const VaraZadorirUrl *record, const void *renderer)
{
    auto it = marks().find(record);
    if (it != marks().end() && it.value() == renderer)
        marks().erase(it);
}

bool RenderedPageBodies::isRendered(const VaraZadorirUrl &record)
{
    return marks().contains(&record);
}

HsStringEncoding RenderedPageBodies::bodyEncoding(const VaraZadorirUrl &record, HsStringEncoding detected)
{
    return isRendered(record) ? HsStringEncoding(HsEncoding::UTF8) : detected;
}
