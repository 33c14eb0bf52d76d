#pragma once

#include "TextEncoding.h"

class VaraZadorirUrl;

// Which records hold, as their body, the markup that the javascript renderer handed back. That
// markup is the document as the browser engine holds it, serialised as UTF-8 whatever charset the
// site declares, so whoever parses such a body must read it as UTF-8 (bodyEncoding).
//
// A mark belongs to the renderer that set it: a renderer's forget() never clears the mark of a
// later renderer of the same record. Main thread only.
class RenderedPageBodies {
public:
    static void markRendered(const VaraZadorirUrl *record, const void *renderer);
    static void forget(const VaraZadorirUrl *record, const void *renderer);
    static bool isRendered(const VaraZadorirUrl &record);
    // UTF-8 for a rendered body, `detected` (the site's encoding) otherwise.
    static HsStringEncoding bodyEncoding(const VaraZadorirUrl &record, HsStringEncoding detected);
};
