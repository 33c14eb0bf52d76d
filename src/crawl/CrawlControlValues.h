#pragma once

#include "CrawlControls.h"

#include <QHash>

// Controls held as plain values: a window that is not shown, and the tests.
class CrawlControlValues : public CrawlControls {
public:
    QVariant value(CrawlControl control) const override { return m_values.value(static_cast<int>(control)); }
    void setValue(CrawlControl control, const QVariant &value) override { m_values.insert(static_cast<int>(control), value); }
    void remove(CrawlControl control) { m_values.remove(static_cast<int>(control)); }
    void showOfferHelpPanel() override { ++helpOffers; }

    int helpOffers = 0;

private:
    QHash<int, QVariant> m_values;
};
