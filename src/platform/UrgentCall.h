#pragma once

#include <QEvent>
#include <functional>

class QObject;

// A call run from the receiver's event loop ahead of the calls and events queued at normal
// priority: for short work that keeps requests moving while long work waits for its turn. Calls
// posted to one receiver run in the order they were posted. A receiver that is destroyed first
// drops them.
class UrgentCallEvent : public QEvent {
public:
    explicit UrgentCallEvent(std::function<void()> call);
    static QEvent::Type eventType();

    std::function<void()> call;
};

// The receiver's event() hands the event to runUrgentCall.
void postUrgentCall(QObject *receiver, std::function<void()> call);
// Runs the call when the event is an urgent call, and says whether it was.
bool runUrgentCall(QEvent *event);
