/*
 * Common ground for tests of the results side: HubSide wires one hub to its controls, page store,
 * site adapter and results side, and HubResultsTest keeps the work folder in a temporary place and
 * collects the file panels and alerts a test causes. The handlers are global, so they are set
 * before each test and taken away after it.
 */
#pragma once

#include "CrawlControlValues.h"
#include "HlvnConfigManager.h"
#include "HubResultsSide.h"
#include "SEOManager.h"
#include "ScopedDefaults.h"
#include "UserInteraction.h"
#include "VaraZadorirHub.h"
#include "VaraZadorirUrl.h"
#include "WorkFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A site adapter with an id of its own.
class SiteConfig : public HlvnConfigManager {
public:
    QString id;
    QString getIDForCurrentSite() override { return id; }
    QString getNameForCurrentSite() override { return QStringLiteral("Site"); }
};

// One crawl controller with its page store, site adapter and results side, the work folder in a
// temporary folder, and the panels and alerts answered by the test.
struct HubSide {
    CrawlControlValues controls;
    SEOManager store;
    SiteConfig config;
    // Declared after the objects it is given pointers to, and before side, which takes a reference
    // to it. Members are destroyed in reverse, so the hub goes before those objects and after
    // side.
    VaraZadorirHub hub;
    HubResultsSide side{hub};

    HubSide()
    {
        controls.setValue(CrawlControl::linksLimitField, QStringLiteral("200000"));
        hub.setControls(&controls);
        hub.setSeoManager(&store);
        hub.setConfigManager(&config);
        hub.setResultsSide(&side);
        // Reports 2^50 bytes free, so results do not depend on the disk of the machine.
        side.setFreeSpaceQuery([](const QString &) { return quint64(1) << 50; });
    }

    // The same record goes to the hub and, if it is a page, to the store too. An empty status is
    // not set at all.
    VaraZadorirUrl::Ptr addRecord(const QString &url, const QString &status, bool page)
    {
        VaraZadorirUrl::Ptr record = VaraZadorirUrl::initWithOwner(&hub);
        record->setLinkUrl(url, false);
        if (!status.isEmpty())
            record->setStatus(status);
        hub.add(record);
        if (page)
            store.add(record);
        return record;
    }
};

class HubResultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        WorkFolder::setRootForTesting(work.path());
        UserInteraction::setFilePanelHandler([this](const FilePanelRequest &request) {
            panels.append(request);
            // Read when the panel is asked for, so a test can set it after SetUp.
            return panelAnswer;
        });
        UserInteraction::setAlertHandler([this](const AlertRequest &request) {
            alerts.append(request);
            // 0 picks the first button.
            return 0;
        });
    }
    void TearDown() override
    {
        // The handlers capture this fixture and must not outlive it.
        UserInteraction::setFilePanelHandler(nullptr);
        UserInteraction::setAlertHandler(nullptr);
        WorkFolder::setRootForTesting(QString());
    }

    QString pathIn(const QString &name) const { return QDir(work.path()).filePath(name); }

    QTemporaryDir work;
    ScopedDefaults defaults{{QStringLiteral("verbosity"), 2}};
    QString panelAnswer;
    QList<FilePanelRequest> panels;
    QList<AlertRequest> alerts;
};
