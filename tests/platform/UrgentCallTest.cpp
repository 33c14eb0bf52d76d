#include "EventWait.h"
#include "UrgentCall.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

class Receiver : public QObject {
protected:
    bool event(QEvent *event) override { return runUrgentCall(event) || QObject::event(event); }
};

} // namespace

TEST(UrgentCallTest, RunsAheadOfQueuedCallsInItsOwnOrder)
{
    Receiver receiver;
    QStringList order;
    QMetaObject::invokeMethod(&receiver, [&] { order << "queued 1"; }, Qt::QueuedConnection);
    postUrgentCall(&receiver, [&] { order << "urgent 1"; });
    QMetaObject::invokeMethod(&receiver, [&] { order << "queued 2"; }, Qt::QueuedConnection);
    postUrgentCall(&receiver, [&] { order << "urgent 2"; });
    EXPECT_TRUE(order.isEmpty()); // never run at once
    pump(20);
    EXPECT_EQ(order, QStringList({"urgent 1", "urgent 2", "queued 1", "queued 2"}));
}

TEST(UrgentCallTest, DroppedWithTheirReceiverAndSafeWhenTheyDeleteIt)
{
    int runs = 0;
    {
        Receiver gone;
        postUrgentCall(&gone, [&] { ++runs; });
    }
    auto *self = new Receiver;
    QPointer<Receiver> watch(self);
    postUrgentCall(self, [&runs, self] {
        ++runs;
        delete self;
    });
    pump(20);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(watch.isNull());
}
