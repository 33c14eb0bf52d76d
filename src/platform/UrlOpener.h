#pragma once

#include <QUrl>
#include <functional>

// Opens a web page or a local file with the desktop's handler. Only http, https and file URLs are
// opened: a text taken from a crawled page must not start another kind of handler.
class UrlOpener {
public:
    // Answers whether the desktop took the URL; tests install their own.
    using Handler = std::function<bool(const QUrl &)>;

    static bool isOpenable(const QUrl &url);
    static bool open(const QUrl &url);
    // An empty handler puts the desktop's back.
    static void setHandler(Handler handler);
};
