#pragma once

#include "VaraZadorirUrl.h"

#include <QString>
#include <memory>

// A page record as a list file or a crawl leaves it: no owner, link URL, title and description.
inline std::shared_ptr<VaraZadorirUrl> makePage(const QString &url, const QString &title = QString(),
                                                const QString &description = QString())
{
    std::shared_ptr<VaraZadorirUrl> page = VaraZadorirUrl::initWithOwner(nullptr);
    page->setLinkUrl(url, false);
    page->setLinkPageTitle(title);
    page->setMetaDescription(description);
    return page;
}
