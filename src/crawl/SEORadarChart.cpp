/*
 * Defines the virtual destructor that lets a chart be deleted through this interface.
 */
#include "SEORadarChart.h"

SEORadarChart::~SEORadarChart() = default;
