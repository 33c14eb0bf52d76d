#pragma once

#include <QUrl>

// Opens a web page or a local file with the desktop's handler. Only http, https and file URLs are
// opened: a text taken from a crawled page must not start another kind of handler.
class UrlOpener {
public:
    static bool isOpenable(const QUrl &url);
    static bool open(const QUrl &url);
};
