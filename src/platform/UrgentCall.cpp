/*
 * Wraps a function in an event of its own type, posts it at high priority and runs it when the
 * receiver's event() passes it to runUrgentCall.
 */
#include "UrgentCall.h"

#include <QCoreApplication>

UrgentCallEvent::UrgentCallEvent(std::function<void()> call)
    : QEvent(eventType())
    , call(std::move(call))
{
}

QEvent::Type UrgentCallEvent::eventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void postUrgentCall(QObject *receiver, std::function<void()> call)
{
    // Qt owns and deletes a posted event, so it must come from new.
    QCoreApplication::postEvent(receiver, new UrgentCallEvent(std::move(call)), Qt::HighEventPriority);
}

bool runUrgentCall(QEvent *event)
{
    if (event->type() != UrgentCallEvent::eventType())
        return false;
    // Moved out: the call may post more, or delete the receiver.
    const std::function<void()> call = std::move(static_cast<UrgentCallEvent *>(event)->call);
    if (call)
        call();
    return true;
}
