// Texts a record keeps hold no room for growth, and keep their value.

#include "VaraZadorirUrl.h"

#include <gtest/gtest.h>

#include <functional>

TEST(RecordTightText, StoredTextsKeepNoSpareRoom)
{
    const struct {
        const char *name;
        std::function<void(VaraZadorirUrl &, const QString &)> set;
        std::function<QString(const VaraZadorirUrl &)> get;
    } cases[] = {
        {"link url", [](VaraZadorirUrl &r, const QString &t) { r.setLinkUrl(t, false); },
         [](const VaraZadorirUrl &r) { return r.getLinkUrl(); }},
        {"redirect", [](VaraZadorirUrl &r, const QString &t) { r.setRedir(t); },
         [](const VaraZadorirUrl &r) { return r.getRedir(); }},
        {"status", [](VaraZadorirUrl &r, const QString &t) { r.setStatus(t); },
         [](const VaraZadorirUrl &r) { return r.getStatus(); }},
        {"link text", [](VaraZadorirUrl &r, const QString &t) { r.setLinkText(t); },
         [](const VaraZadorirUrl &r) { return r.getLinkText(); }},
        {"page title", [](VaraZadorirUrl &r, const QString &t) { r.setLinkPageTitle(t); },
         [](const VaraZadorirUrl &r) { return r.getLinkPageTitle(); }},
        {"heading", [](VaraZadorirUrl &r, const QString &t) { r.setHeadings(QStringList{t}); },
         [](const VaraZadorirUrl &r) { return r.getHeadings().value_or(QStringList{QString()}).value(0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString text = QStringLiteral("http://h/caf");
        text.reserve(4000);
        text += QChar(0xe9);
        VaraZadorirUrl::Ptr record = VaraZadorirUrl::initWithOwner(nullptr);
        c.set(*record, text);
        const QString stored = c.get(*record);
        EXPECT_EQ(stored, text);
        EXPECT_LT(stored.capacity(), 100);
    }
}

TEST(RecordTightText, EqualStatusAndTimestampShareOneBuffer)
{
    VaraZadorirUrl::Ptr first = VaraZadorirUrl::initWithOwner(nullptr);
    VaraZadorirUrl::Ptr second = VaraZadorirUrl::initWithOwner(nullptr);
    first->setStatus(QString::fromLatin1("404 page not found"));
    second->setStatus(QString::fromLatin1("404 page not found"));
    first->setTimestamp(QString::fromLatin1("2026-12-17 22:00:00"));
    second->setTimestamp(QString::fromLatin1("2026-12-17 22:00:00"));
    EXPECT_EQ(second->getStatus(), QStringLiteral("404 page not found"));
    EXPECT_TRUE(first->getStatus().isSharedWith(second->getStatus()));
    EXPECT_TRUE(first->getTimestamp().isSharedWith(second->getTimestamp()));
    // A different text stays apart and comes back as given.
    second->setStatus(QString::fromLatin1("200 OK"));
    EXPECT_EQ(second->getStatus(), QStringLiteral("200 OK"));
    EXPECT_EQ(first->getStatus(), QStringLiteral("404 page not found"));
}
