/*
 * Maps the store's control and table identifiers onto fields of one state value, so a read returns
 * what the last write, or whoever fills the state, left there. The count fields share one lookup
 * for reading and writing. The check boxes can be read here, but a write to them is ignored.
 */
#include "SEOStateWindow.h"

namespace {

QString *countField(SEOWindowState &state, SEOControl control)
{
    switch (control) {
    case SEOControl::tfPagesIncludedInSEO: return &state.pagesIncludedInSEO;
    case SEOControl::tfPagesWithSpellingErrors: return &state.pagesWithSpellingErrors;
    case SEOControl::tfPagesWithGrammarErrors: return &state.pagesWithGrammarErrors;
    default: return nullptr;
    }
}

}  // namespace

QVariant SEOStateWindow::value(SEOControl control) const
{
    switch (control) {
    case SEOControl::highlightSelector: return state.issueTag;
    case SEOControl::spellingFilter: return state.spellingTag;
    case SEOControl::countKeywords: return int(state.countKeywords);
    case SEOControl::imgButton: return int(state.checkImages);
    case SEOControl::robotsCheckbox: return int(state.robotsCheckbox);
    case SEOControl::checkSpelling: return int(state.checkSpelling);
    case SEOControl::checkGrammar: return int(state.checkGrammar);
    default: break;
    }
    // The cast only lets this const reader share the lookup with setValue: the field is reached
    // through a const pointer and copied out, so the state stays unchanged.
    if (const QString *field = countField(const_cast<SEOWindowState &>(state), control))
        return *field;
    // A control without a field reads as an invalid QVariant, which toInt() turns into 0 and
    // toString() into an empty string.
    return {};
}

void SEOStateWindow::setValue(SEOControl control, const QVariant &value)
{
    if (control == SEOControl::highlightSelector)
        state.issueTag = value.toInt();
    else if (control == SEOControl::spellingFilter)
        state.spellingTag = value.toInt();
    else if (QString *field = countField(state, control))
        *field = value.toString();
}

QList<SEOSortDescriptor> SEOStateWindow::sortDescriptors(SEOTable table) const
{
    return state.table(table).sortDescriptors;
}

void SEOStateWindow::setSortDescriptors(SEOTable table, const QList<SEOSortDescriptor> &descriptors)
{
    state.table(table).sortDescriptors = descriptors;
}
