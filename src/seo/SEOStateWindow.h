#pragma once

#include "SEOManagerWindow.h"
#include "SEOWindowState.h"

// The window side of a page store held as one SEOWindowState: what the store reads of the controls
// comes from the state, and what it shows in the count fields and pop-ups goes back into it, so that
// the store and the SEO logic always see the same controls. The SEO window fills the state and
// overrides the rest (reloads, charts); tests set the state directly.
//
// Main thread only, like the store.
class SEOStateWindow : public SEOManagerWindow {
public:
    SEOWindowState state;

    QVariant value(SEOControl control) const override;
    void setValue(SEOControl control, const QVariant &value) override;
    QList<SEOSortDescriptor> sortDescriptors(SEOTable table) const override;
    void setSortDescriptors(SEOTable table, const QList<SEOSortDescriptor> &descriptors) override;
};
