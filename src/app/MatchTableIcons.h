#pragma once

#include <QPixmap>
#include <QString>

// The small pictures of the match table, drawn here rather than loaded, so that the table needs no
// image files: the match-kind icons, the find icon, the delete icon and the status dots.
class MatchTableIcons {
public:
    // Names of the pictures.
    static constexpr const char *kExact = "icon-match-exact";
    static constexpr const char *kExactVerified = "icon-match-exact-verified";
    static constexpr const char *kRedirect = "icon-match-redirect";
    static constexpr const char *kRedirectVerified = "icon-match-redirect-verified";
    static constexpr const char *kFind = "icon-match-find";
    static constexpr const char *kStop = "icon-stop";
    static constexpr const char *kDotYellow = "status-dot-yellow";
    static constexpr const char *kDotRed = "status-dot-red";

    // The picture of that name at its own size (match kinds 13 by 17, find 15 by 15, delete 12 by
    // 12, dots 12 by 12); a null pixmap for an unknown name.
    static QPixmap named(const QString &name);
    // A match-kind picture drawn from the top-left corner into a 13 by 13 square at the opacity.
    static QPixmap matchIcon(const QString &name, qreal opacity);
};
