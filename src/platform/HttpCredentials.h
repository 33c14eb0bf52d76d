#pragma once

#include <QString>
#include <QUrl>

// An authentication challenge the server sent, and the answer to it.
struct HttpChallenge {
    QUrl url;
    QString realm;
};

struct HttpCredentials {
    QString user;
    QString password;
};
