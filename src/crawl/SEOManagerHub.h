#pragma once

#include <QtGlobal>

// What the page store asks of the crawl controller it belongs to. The answers are the neutral ones
// (finish action 0, robots noindex not observed) unless the controller overrides them, so a store
// without a controller, or used by a controller that does not care, still works.
class SEOManagerHub {
public:
    virtual ~SEOManagerHub();

    // The controller's finish-action code; 17 is a search, which changes the page count text and lets
    // every page into the sitemap set.
    virtual qint32 getActionWhenFinished() const;
    // Whether a page whose head carries robots noindex is left out of the sitemap.
    virtual bool geObserveRobotsTag() const;
};
