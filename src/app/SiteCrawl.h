#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class VaraZadorirUrl;

// What the redirect mapper needs of one site's crawl controller. The real controller is wrapped by a
// thin adapter; tests hand in a scripted one.
class SiteCrawl : public QObject {
    Q_OBJECT

public:
    using Page = std::shared_ptr<VaraZadorirUrl>;

    using QObject::QObject;
    ~SiteCrawl() override = default;

    // The crawl's internal pages, in the order they were stored.
    virtual QList<Page> getInternalPagesCollection() const = 0;
    // Every record of the crawl (pages, images, other files), in discovery order.
    virtual QList<Page> getLinksCollection() const = 0;
    // The text standing for the site's root: the scope directory, else the start address, else "".
    virtual QString getStartingDir() const = 0;
    virtual void setStartingDir(const QString &dir) = 0;

    // Empties the controller's records, then starts a new crawl from the start address.
    virtual void clear() = 0;
    // False when the crawl could not start (no start address, an unreadable start file, no URL to
    // be made of it): the controller has said so itself, and no end is reported.
    virtual bool go() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Ends a running or paused crawl without reporting its end.
    virtual void stop() = 0;
    // True while a crawl runs or is paused.
    virtual bool isCrawling() const = 0;

signals:
    // The crawl has ended (the controller's finish action).
    void finished();
};
