/*
 * Paints the match table's pictures with QPainter and keeps each result for the rest of the run. A
 * request by name goes to a cache first and is painted on a miss. The faded variant starts from
 * that same cached picture, cuts it to a square and stores the result in a second cache, keyed by
 * name and opacity. Both caches are shared static state and QPixmap belongs to the GUI thread, so
 * calls must come from there, once the application object exists.
 */
#include "MatchTableIcons.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kScale = 2.0;  // drawn at twice the size for dense screens

// Gives a transparent pixmap measured in logical units: canvas(13, 17) holds 26 by 34 real pixels.
// The ratio lets the drawing code keep logical coordinates, and the fill is needed because a new
// QPixmap starts with undefined contents.
QPixmap canvas(int width, int height)
{
    QPixmap pixmap(int(width * kScale), int(height * kScale));
    pixmap.setDevicePixelRatio(kScale);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A ring (plain) or a disc (verified) with its glyph in the ring's colour or in white.
void drawMatchKind(QPainter &p, const QColor &colour, bool verified, bool exact)
{
    const QRectF circle(1.0, 1.0, 11.0, 11.0);
    p.setPen(QPen(colour, 1.2));
    p.setBrush(verified ? QBrush(colour) : QBrush(Qt::white));
    p.drawEllipse(circle);
    const QColor glyph = verified ? QColor(Qt::white) : colour;
    p.setPen(QPen(glyph, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath fills with the current brush, so it is cleared to keep the arrow head an open
    // stroke.
    p.setBrush(Qt::NoBrush);
    if (exact) {
        p.drawLine(QPointF(4.0, 5.3), QPointF(9.0, 5.3));
        p.drawLine(QPointF(4.0, 7.7), QPointF(9.0, 7.7));
    } else {
        p.drawLine(QPointF(3.8, 6.5), QPointF(9.0, 6.5));
        QPainterPath head;
        head.moveTo(6.8, 4.3);
        head.lineTo(9.2, 6.5);
        head.lineTo(6.8, 8.7);
        p.drawPath(head);
    }
}

QPixmap draw(const QString &name)
{
    const QColor green(0x2e, 0x9d, 0x4f);
    const QColor blue(0x1f, 0x6f, 0xd1);
    if (name == QLatin1String(MatchTableIcons::kExact) || name == QLatin1String(MatchTableIcons::kExactVerified)
        || name == QLatin1String(MatchTableIcons::kRedirect)
        || name == QLatin1String(MatchTableIcons::kRedirectVerified)) {
        // The four names admitted above encode both choices: "icon-match-redirect-verified" gives
        // exact false and verified true, hence a blue disc with a white arrow.
        const bool exact = name.startsWith(QLatin1String("icon-match-exact"));
        const bool verified = name.endsWith(QLatin1String("-verified"));
        QPixmap pixmap = canvas(13, 17);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        drawMatchKind(p, exact ? green : blue, verified, exact);
        return pixmap;
    }
    if (name == QLatin1String(MatchTableIcons::kFind)) {
        QPixmap pixmap = canvas(15, 15);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QRectF(2.0, 2.0, 7.5, 7.5));
        p.drawLine(QPointF(8.6, 8.6), QPointF(12.8, 12.8));
        return pixmap;
    }
    if (name == QLatin1String(MatchTableIcons::kStop)) {
        QPixmap pixmap = canvas(12, 12);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x80, 0x80, 0x80));
        p.drawEllipse(QRectF(0.5, 0.5, 11.0, 11.0));
        p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.0, 4.0), QPointF(8.0, 8.0));
        p.drawLine(QPointF(8.0, 4.0), QPointF(4.0, 8.0));
        return pixmap;
    }
    if (name == QLatin1String(MatchTableIcons::kDotYellow) || name == QLatin1String(MatchTableIcons::kDotRed)) {
        QPixmap pixmap = canvas(12, 12);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fill = name == QLatin1String(MatchTableIcons::kDotRed) ? QColor(0xe0, 0x35, 0x2b)
                                                                            : QColor(0xf2, 0xc0, 0x0f);
        p.setPen(QPen(fill.darker(130), 0.8));
        p.setBrush(fill);
        p.drawEllipse(QRectF(1.5, 1.5, 9.0, 9.0));
        return pixmap;
    }
    return QPixmap();
}

} // namespace

QPixmap MatchTableIcons::named(const QString &name)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.constFind(name);
    // An unknown name is cached too, as a null pixmap, so it is not looked up in draw again.
    if (it == cache.constEnd())
        it = cache.insert(name, draw(name));
    return *it;
}

QPixmap MatchTableIcons::matchIcon(const QString &name, qreal opacity)
{
    const QPixmap art = named(name);
    if (art.isNull())
        return QPixmap();
    opacity = qBound(0.0, opacity, 1.0);
    // Confidences step by tenths in practice; caching by thousandths keeps the cache small.
    static QHash<QString, QPixmap> cache;
    // The rounded opacity is part of the key: 0.87 gives a key ending in "@870".
    const QString key = name + QLatin1Char('@') + QString::number(qRound(opacity * 1000));
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QPixmap pixmap = canvas(13, 13);
    {
        // The inner block ends the painter before the finished pixmap is copied into the cache.
        QPainter p(&pixmap);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setOpacity(opacity);
        // The art is 17 units high and the canvas 13, so the lower part is clipped. The ring ends
        // at 12, so only transparent rows are lost.
        p.drawPixmap(QPointF(0.0, 0.0), art);
    }
    return *cache.insert(key, pixmap);
}
