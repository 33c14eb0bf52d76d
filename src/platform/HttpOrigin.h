#pragma once

#include <QString>
#include <QUrl>

// The origin of a web address: scheme, host and port. Credentials, a login form's body and the
// trust in an invalid certificate belong to one origin; another port or plain http on the same
// host is another server as far as they are concerned.
struct HttpOrigin {
    QString scheme; // "http" or "https"
    QString host;   // as DNS compares it: ASCII form, lower case, no trailing dot, no brackets
    int port = -1;  // the scheme's default when the address names none

    // The origin of an http or https address; an empty origin for any other address.
    static HttpOrigin of(const QUrl &url);

    bool isEmpty() const { return host.isEmpty(); }
    // The address lies on this origin; nothing lies on an empty one.
    bool contains(const QUrl &url) const;

    friend bool operator==(const HttpOrigin &, const HttpOrigin &) = default;
};
