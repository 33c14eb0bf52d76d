/*
 * Defines the virtual destructor that lets a source be deleted through this interface.
 */
#include "SEOReportSource.h"

SEOReportSource::~SEOReportSource() = default;
