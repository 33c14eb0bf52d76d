#pragma once

#include <QString>
#include <QVariant>

// The controls of one site's crawl settings that a crawl controller reads (and a few it sets), by the
// names of the controller's fields.
enum class CrawlControl {
    numberOfThreads, timeoutField, delayField, linksLimitField, levelsLimitField,
    qsButton, slashButton, imgButton, linkedFilesButton, formActions, hashIsBad, sitemapOnly,
    nofollowCheckbox, uniqueTitleButton, subdomainButton, followButton, wordpressUrls,
    blacklistByRobotsTxtCheckBox, blacklistCheckContentCheckBox, checkErrorPages,
    ignoreSessid, sessidParam,
    attemptAuthenticate, authenticationUsername, authenticationPassword,
    authenticationUsernameFieldName, authenticationPasswordFieldName, securityToken,
    handleCookies,
    customHeaderKey1, customHeaderKey2, customHeaderKey3,
    customHeaderValue1, customHeaderValue2, customHeaderValue3,
    customPostKey1, customPostKey2, customPostKey3,
    customPostValue1, customPostValue2, customPostValue3,
    trustInvalidCert, runJS, parsePDFs, checkSpelling, checkGrammar, countKeywords,
    archiveButton, deleteGood, defaultLocalFileName,
    // The archive panel's "do not ask again" check box: the chosen folder is remembered for the site.
    dontDisplayArchiveDialogButton,
    multipleSearchTerms, filterSitemapByTerm, searchEntireSource, reverseSearch,
    sitemapChangeFrequency, dontHighlightButton, showHideGoodLinksCheckBox,
    validateAllButton, SitemapEnabledCheckBox, SEOEnabledCheckBox, goButton,
    // What the crawl shows: its running indicator (1 while it runs), the count fields with the colour
    // of the bad count, the no-results warning and the sitemap info line (1 shown).
    visibilityProgressIndicator, tfLinksChecked, tfBadLinksFound, tfBadLinksFoundColour,
    colorWell2xxText, colorWell4xxText, noResultsWarning, filterSitemapInfoText, filterSitemapInfoButton,
};

// The settings window of one site as the crawl controller reads it. Each control answers one value:
// a check box its state (1 = on), a text field its text, a slider its number, a radio group the tag
// of its selected item, a pop-up the title of its selected item, a button its title. A control the
// window does not have answers an invalid value, which reads as off, 0 or "".
class CrawlControls {
public:
    virtual ~CrawlControls();

    virtual QVariant value(CrawlControl control) const = 0;
    virtual void setValue(CrawlControl control, const QVariant &value) = 0;
    // The window's help-offer panel, centred and in front.
    virtual void showOfferHelpPanel();

    int state(CrawlControl control) const;
    QString text(CrawlControl control) const;
    double doubleValue(CrawlControl control) const;
    // The integer a field's text starts with (0 when it starts with none), a slider's number truncated.
    int integerValue(CrawlControl control) const;
    int selectedTag(CrawlControl control) const { return integerValue(control); }
};
