#pragma once

#include <QString>

// How a fetch ended. Every fetch ends exactly once, unless the caller cancels it first.
struct HttpOutcome {
    enum class Kind { Finished, Failed, TimedOut };

    Kind kind = Kind::Finished;
    // Failed: the transport's description of the failure; TimedOut: timedOutText().
    QString errorText;
    // The body was cut at the request's maxBodyBytes.
    bool bodyTruncated = false;
    // Body bytes delivered to the caller.
    qint64 bodyBytes = 0;

    bool isFinished() const { return kind == Kind::Finished; }
    static QString timedOutText() { return QStringLiteral("The request timed out."); }
};
