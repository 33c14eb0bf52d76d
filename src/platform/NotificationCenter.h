#pragma once

#include <QObject>
#include <QString>

// Process-wide named notices between objects that do not know each other (a rules editor and the
// stores that depend on its rules). Delivery is direct, on the poster's thread.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static NotificationCenter &defaultCenter();

    void postNotificationName(const QString &name);

    // Calls handler with each notice of that name until context is destroyed.
    template <typename Handler>
    QMetaObject::Connection addObserver(const QObject *context, const QString &name, Handler handler)
    {
        return connect(this, &NotificationCenter::posted, context, [name, handler](const QString &posted) {
            if (posted == name)
                handler();
        }, Qt::DirectConnection);
    }

signals:
    void posted(const QString &name);

private:
    NotificationCenter() = default;
};
