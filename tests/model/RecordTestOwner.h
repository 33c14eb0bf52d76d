#pragma once

#include "VaraZadorirUrl.h"
#include "VaraZadorirUrlOwner.h"

#include <QHash>
#include <QStringList>

// An owner that answers the normalisation questions as told and notes what it is sent.
class RecordTestOwner : public VaraZadorirUrlOwner {
public:
    bool ignoreSessid = false;
    bool ignoreSlash = false;
    bool flagBlacklisted = false;
    QString sessidParam = QStringLiteral("sid=");
    QStringList registeredKeys;
    QHash<QString, int> linkCounts;
    int messages = 0;

    bool shouldIgnoreSessid() override { ++messages; return ignoreSessid; }
    QString getSessidParam() override { ++messages; return sessidParam; }
    bool shouldIgnoreSlash() override { ++messages; return ignoreSlash; }
    bool shouldFlagBlacklisted() override { ++messages; return flagBlacklisted; }
    void addToLookup(const Record &record, const QString &key) override
    {
        ++messages;
        if (record)
            registeredKeys.append(key);
    }
    int numberOfLinksOnThisPage(const QString &page) override { ++messages; return linkCounts.value(page); }
};
