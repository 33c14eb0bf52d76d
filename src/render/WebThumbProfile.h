#pragma once

class QWebEngineProfile;
class WebThumbRequestInterceptor;

// The process-wide browser profile of the javascript renderer: off the record (cookies and storage in
// memory only) with its HTTP cache off, so that rendering keeps no responses in memory or on disc.
// Created on first use as a child of the application object. Main thread only.
//
// The cache is never cleared while the program runs: with no cache there is nothing to clear, and
// clearing a live profile stalls the loads of the pages that are rendering at that moment.
class WebThumbProfile {
public:
    static QWebEngineProfile *shared();
    static WebThumbRequestInterceptor *interceptor();
};
