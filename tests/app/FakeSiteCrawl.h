/*
 * Replaces the crawl with a scripted one: go() and stop() count the call and set the crawling
 * flag, while clear(), pause() and resume() only count. A test lets the application call go() and
 * then calls finishWith(), which stores the pages and reports the end of the crawl by signal.
 */
#pragma once

#include "SiteCrawl.h"
#include "VaraZadorirUrl.h"

// A crawl whose results the test sets; it records the calls the application makes.
class FakeSiteCrawl : public SiteCrawl {
public:
    QList<Page> internalPages;
    QList<Page> links;
    QString startingDir;
    bool crawling = false;
    bool refusesToStart = false;
    int clears = 0, goes = 0, pauses = 0, resumes = 0, stops = 0;

    QList<Page> getInternalPagesCollection() const override { return internalPages; }
    QList<Page> getLinksCollection() const override { return links; }
    QString getStartingDir() const override { return startingDir; }
    void setStartingDir(const QString &dir) override { startingDir = dir; }
    void clear() override { ++clears; }
    bool go() override
    {
        ++goes;
        crawling = !refusesToStart;
        return crawling;
    }
    void pause() override { ++pauses; }
    void resume() override { ++resumes; }
    void stop() override { ++stops; crawling = false; }
    bool isCrawling() const override { return crawling; }

    // The crawl ends with these pages.
    void finishWith(const QList<Page> &pages)
    {
        // Pages and flag are set before the signal, since directly connected slots run inside the
        // emit and read both.
        internalPages = pages;
        crawling = false;
        emit finished();
    }
};
