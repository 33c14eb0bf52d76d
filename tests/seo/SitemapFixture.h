/*
 * Redirects the settings, file panel, alerts and work folder that the code under test reaches
 * through static calls, so that a test can set the answers and read the requests. The constructor
 * installs handlers that append each request to a list and answer with panelAnswer or 0; set
 * panelAnswer before the step that opens a panel. The destructor clears both handlers and puts the
 * earlier work folder back.
 */
#pragma once

#include "SEOManager.h"
#include "ScopedDefaults.h"
#include "SitemapExport.h"
#include "SitemapTestSupport.h"
#include "UserInteraction.h"
#include "WorkFolder.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A page store with its sitemap side, settings emptied, panels answered and the work folder in a
// folder of its own.
struct SitemapFixture {
    ScopedDefaults defaults;
    QTemporaryDir dir;
    // Read before the constructor body moves the root, so the destructor still has the earlier
    // value.
    QString savedWorkFolder = WorkFolder::root();
    SEOManager store;
    RuleBook config;
    // Stays below store and config: members are initialised in declaration order, and this one is
    // given both.
    SitemapExport sitemap{store, &config};
    QString panelAnswer;
    QList<FilePanelRequest> panels;
    QList<AlertRequest> alerts;

    SitemapFixture()
    {
        for (const char *key : {"sitemapOptions", "includeLastmod", "includeimagesinsitemap", "uniqueimagesinsitemap",
                                "XMLSitemapTemplate"})
            defaults.remove(QString::fromLatin1(key));
        WorkFolder::setRootForTesting(dir.filePath(QStringLiteral("work")));
        config.startingUrl = QStringLiteral("https://example.test/start/");
        // The handler holds this, so it must be cleared before the lists it writes to are
        // destroyed.
        UserInteraction::setFilePanelHandler([this](const FilePanelRequest &r) {
            panels.append(r);
            return panelAnswer;
        });
        UserInteraction::setAlertHandler([this](const AlertRequest &r) {
            alerts.append(r);
            return 0;
        });
    }
    ~SitemapFixture()
    {
        UserInteraction::setFilePanelHandler({});
        UserInteraction::setAlertHandler({});
        WorkFolder::setRootForTesting(savedWorkFolder);
    }
    void addPages(int count)
    {
        for (int i = 0; i < count; ++i)
            store.add(sitemapPage(QStringLiteral("https://example.test/p%1").arg(i), 1));
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QStringList filesIn(const QString &folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
};
