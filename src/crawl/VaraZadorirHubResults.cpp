/*
 * Gives the interface's virtuals their default bodies, so that a subclass overrides just the
 * operations it handles and callers need no check for the rest; the scan-actions default answers
 * an empty list of names.
 */
#include "VaraZadorirHubResults.h"

VaraZadorirHubResults::~VaraZadorirHubResults() = default;

void VaraZadorirHubResults::reloadData() {}
void VaraZadorirHubResults::reloadAllData() {}
void VaraZadorirHubResults::saveArchive(QObject *) {}
void VaraZadorirHubResults::autosaveData(QObject *) {}
void VaraZadorirHubResults::displayHighlightingText(int) {}
void VaraZadorirHubResults::filterRogueHttp(QObject *) {}
void VaraZadorirHubResults::reloadInsecureList() {}
void VaraZadorirHubResults::updateInspector() {}
void VaraZadorirHubResults::showInspector(const std::shared_ptr<VaraZadorirUrl> &) {}
QStringList VaraZadorirHubResults::takeScheduledScanActions() { return {}; }
