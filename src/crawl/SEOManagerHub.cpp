/*
 * Supplies the default answers, so a controller overrides only what it needs.
 */
#include "SEOManagerHub.h"

SEOManagerHub::~SEOManagerHub() = default;

qint32 SEOManagerHub::getActionWhenFinished() const { return 0; }

bool SEOManagerHub::geObserveRobotsTag() const { return false; }
