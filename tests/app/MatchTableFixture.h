#pragma once

#include "AppDelegateFixture.h"
#include "MatchTableModel.h"
#include "VaraZadorirUrl.h"

#include <optional>

// Three old pages with their crawl statuses and four new pages, both sites crawled; no match has a
// target until a test gives it one.
class MatchTableFixture : public AppDelegateFixture {
protected:
    void SetUp() override
    {
        AppDelegateFixture::SetUp();
        newPages = {makePage("http://new.com/about/", "About us"), makePage("http://new.com/contact.html", "Contact"),
                    makePage("http://new.com/news/archive.html", "Old news archive"),
                    makePage("http://new.com/products.html", "Our products")};
        crawlBoth({page("http://old.com/about.html", "About", "200 OK"),
                   page("http://old.com/contact.html", "Contact", "301 Moved Permanently"),
                   page("http://old.com/news.html", "News", "404 Not Found")},
                  newPages);
        ASSERT_EQ(app.matches().size(), 3);
    }

    static Page page(const char *url, const char *title, const char *status)
    {
        Page p = makePage(QString::fromUtf8(url), QString::fromUtf8(title));
        p->setStatus(QString::fromUtf8(status));
        return p;
    }

    MatchRecord &match(int row) { return *app.matches().at(row); }

    // Gives the row a target the way Smart Match does.
    void target(int row, int newPage, float confidence)
    {
        app.addToLcurl(newPages.at(newPage), match(row), confidence);
    }

    // The row of the match whose old page has this display URL.
    int rowOf(const QString &oldUrl)
    {
        for (int row = 0; row < app.matches().size(); ++row) {
            if (app.fromUrlForDisplayFromMatch(match(row)) == oldUrl)
                return row;
        }
        return -1;
    }

    QList<Page> newPages;
};
