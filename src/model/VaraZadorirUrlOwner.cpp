/*
 * Supplies the default body of each virtual call a URL record can make on its owner: questions
 * answer false, zero, an empty string or no record, and notifications return without effect. No
 * body reads or changes any state or calls another, so overriding one operation leaves the results
 * of the rest as they are.
 */
#include "VaraZadorirUrlOwner.h"

VaraZadorirUrlOwner::~VaraZadorirUrlOwner() = default;

bool VaraZadorirUrlOwner::shouldIgnoreSessid() { return false; }
// The returned string is null as well as empty, so a caller testing either isNull or isEmpty sees
// that there is no parameter.
QString VaraZadorirUrlOwner::getSessidParam() { return QString(); }
bool VaraZadorirUrlOwner::shouldIgnoreSlash() { return false; }
void VaraZadorirUrlOwner::addToLookup(const Record &, const QString &) {}
void VaraZadorirUrlOwner::addLink(const Record &, const QString &) {}
bool VaraZadorirUrlOwner::displayPageTitle() { return false; }
int VaraZadorirUrlOwner::numberOfLinksOnThisPage(const QString &) { return 0; }
int VaraZadorirUrlOwner::numberOfInternalLinksOnThisPage(const QString &) { return 0; }
int VaraZadorirUrlOwner::numberOfExternalLinksOnThisPage(const QString &) { return 0; }
bool VaraZadorirUrlOwner::shouldFlagBlacklisted() { return false; }
void VaraZadorirUrlOwner::showInspector(const Record &) {}
bool VaraZadorirUrlOwner::stopPressed() { return false; }
void VaraZadorirUrlOwner::stop(const Record &) {}
void VaraZadorirUrlOwner::sendAsyncServerResponse(const Record &) {}
void VaraZadorirUrlOwner::sendAsyncServerResponseAfter(const Record &, int) {}
// The null pointer becomes an empty shared pointer, which a caller must test before using it as a
// record.
VaraZadorirUrlOwner::Record VaraZadorirUrlOwner::weHaveThisOneAlready(const QString &, const Record &, bool)
{
    return nullptr;
}
void VaraZadorirUrlOwner::resetDomain(const Record &) {}
// None reports that no encoding was detected, rather than naming a fallback one.
HsStringEncoding VaraZadorirUrlOwner::getDetectedEncoding() { return HsEncoding::None; }
bool VaraZadorirUrlOwner::shouldTrim() { return false; }
bool VaraZadorirUrlOwner::shouldLogModifiedDate() { return false; }
bool VaraZadorirUrlOwner::shouldParsePDFs() { return false; }
bool VaraZadorirUrlOwner::shouldPerformSoft404Check() { return false; }
bool VaraZadorirUrlOwner::getAuthentication() { return false; }
QString VaraZadorirUrlOwner::getAuthenticationUserName() { return QString(); }
QString VaraZadorirUrlOwner::getAuthenticationPassword() { return QString(); }
bool VaraZadorirUrlOwner::getTrustInvalidCertificate() { return false; }
bool VaraZadorirUrlOwner::performSoft404CheckOnThisUrl(const Record &) { return false; }
bool VaraZadorirUrlOwner::shouldArchive() { return false; }
void VaraZadorirUrlOwner::archivePage(const Record &) {}
bool VaraZadorirUrlOwner::isRechecking() { return false; }
bool VaraZadorirUrlOwner::shouldCacheData() { return false; }
void VaraZadorirUrlOwner::incNumberDone(const Record &) {}
void VaraZadorirUrlOwner::statusHasChangedFordO(const Record &) {}
void VaraZadorirUrlOwner::extractLinks(const Record &) {}
// Doing nothing here is enough for an owner that keeps no count of running fetches.
void VaraZadorirUrlOwner::threadHasFinished(const Record &) {}
