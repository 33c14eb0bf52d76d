/*
 * Turns the raw value of a control into a state, text or number, with all numbers passing through
 * doubleValue.
 */
#include "CrawlControls.h"

#include "UserDefaults.h"

CrawlControls::~CrawlControls() = default;

void CrawlControls::showOfferHelpPanel() {}

int CrawlControls::state(CrawlControl control) const
{
    return integerValue(control);
}

QString CrawlControls::text(CrawlControl control) const
{
    const QVariant v = value(control);
    return v.isValid() && v.canConvert<QString>() ? v.toString() : QString();
}

double CrawlControls::doubleValue(CrawlControl control) const
{
    const QVariant v = value(control);
    if (v.typeId() != QMetaType::QString)
        return UserDefaults::coerceDouble(v);
    // A field's number is the longest number its text starts with.
    const QString s = v.toString().trimmed();
    qsizetype end = 0;
    if (end < s.size() && (s[end] == u'-' || s[end] == u'+'))
        ++end;
    while (end < s.size() && (s[end].isDigit() || s[end] == u'.'))
        ++end;
    // Shortens the run of sign, digits and points until it parses: "1.2.3" fails, "1.2." fails,
    // "1.2" gives 1.2.
    for (qsizetype n = end; n > 0; --n) {
        bool ok = false;
        const double d = s.left(n).toDouble(&ok);
        if (ok)
            return d;
    }
    return 0.0;
}

int CrawlControls::integerValue(CrawlControl control) const
{
    const double d = doubleValue(control);
    // Clamped before the cast, which is undefined for a double out of int's range; within it the
    // fraction is dropped, 2.9 to 2 and -2.9 to -2.
    if (d >= 2147483647.0)
        return 2147483647;
    if (d <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(d);
}
