/*
 * Gives the abstract interface its out-of-line destructor, which the destructors of
 * implementations call.
 */
#include "SitemapService.h"

SitemapService::~SitemapService() = default;
