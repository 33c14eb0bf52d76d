// Link extraction: one fetched page becomes page facts, a page-store entry and new link records.

#include "VaraZadorirHub.h"

#include "HlvnConfigManager.h"
#include "HlvnPDFParser.h"
#include "HlvnParser.h"
#include "Localization.h"
#include "OccurrenceTextPool.h"
#include "PackedIdList.h"
#include "Log.h"
#include "RenderedPageBodies.h"
#include "SEOManager.h"
#include "URLEncoding.h"
#include "UserDefaults.h"
#include "UserInteraction.h"
#include "VaraZadorirHubResults.h"
#include "v7MainTabView.h"

#include <QTimer>
#include <limits>

namespace {

// The figure is 750 * 1024 * 1024 bytes, that is 750 MiB. extractionTail asks the user what to do
// once free space falls below it; exactly this amount still passes.
constexpr quint64 kLowDiscSpace = 786432000ULL;
// Links walked in one turn of the event loop before the responses and sends that came in meanwhile.
constexpr size_t kLinksPerTurn = 2048;

// A URL made of a text: as written, else percent-encoded.
std::optional<StrictUrl> urlOf(const QString &text)
{
    // The text is tried unchanged first, so an address that already parses is not encoded a second
    // time. The result is empty when neither form parses.
    if (std::optional<StrictUrl> url = StrictUrl::parse(text))
        return url;
    return StrictUrl::parse(URLEncoding::encodedURLString(text));
}

bool pathExtensionHasPdf(const QString &url)
{
    // This is a substring test that ignores case, so an extension that merely contains "pdf"
    // counts as well.
    return VaraZadorirHub::pathExtensionOfUrlText(url).contains(u"pdf", Qt::CaseInsensitive);
}

} // namespace

// Entry point for a fetched page. startExtraction either ends the page at once, walks a PDF's
// links on the spot, or queues the parse for applyReadyExtractions. Only a Tail result runs
// extractionTail here: for Pending the tail comes later through endPendingExtraction or
// drainExtractions, and for Done there is none.
void VaraZadorirHub::extractLinks(const Record &page)
{
    if (!page)
        return;
    if (hsLogEnabled(3))
        hsLog(3, QStringLiteral("extracting links from %1").arg(page->getActualLinkUrl()));
    // A page that is sent again or that holds nothing to parse ends at once; a page handed to a
    // worker goes on when its extraction is applied.
    if (startExtraction(page) == ExtractStart::Tail)
        extractionTail(page);
}

// Decides whether the page is parsed at all. A refusal makes startExtraction return Tail, so the
// page gets no facts, no page-store entry and no links, but the closing work in extractionTail
// still happens.
bool VaraZadorirHub::followsLinksOf(const Record &page, const StrictUrl &pageUrl)
{
    // Another record already stands for the redirect target.
    if (weHaveThisOneAlready(page->getRedir(), page, page->isInternal()))
        return false;
    if (!compareHost(pageUrl.host(), scope.domains())) {
        hsLog(3, QStringLiteral("not in our domain"));
        return false;
    }
    // In single page mode only the first record of the crawl is parsed, so links recorded from it
    // are never expanded in their turn.
    if (singlePage && getnthRecord(0) != page) {
        hsLog(3, QStringLiteral("but we're in single page mode"));
        return false;
    }
    if (scope.blacklistPage(page)) {
        hsLog(3, QStringLiteral("is on blacklist / not whitelisted"));
        return false;
    }
    const int nofollow = controlState(CrawlControl::nofollowCheckbox);
    // State 0 lets every page through. State 1 refuses just the pages whose isNofollow() is 1. Any
    // other state refuses regardless of the page: with 2 the inner test is false, its negation
    // true, and the function returns false.
    if (nofollow != 0 && !(nofollow == 1 && page->isNofollow() != 1)) {
        hsLog(3, QStringLiteral("is nofollow and nofollow option is selected"));
        return false;
    }
    return true;
}

// Fills the fields that only a non-PDF parse uses, on top of those startExtraction has already
// set. A false return means the record holds no body, and the caller then ends with Done, without
// queueing anything or running the tail.
bool VaraZadorirHub::fillExtractionInput(const Record &page, PageExtraction::Input &input, bool isXml)
{
    if (hsLogEnabled(2))
        hsLog(2, QStringLiteral("initing parser with data from %1").arg(input.effective));
    input.checkNoIndex = defaults->boolForKey(QStringLiteral("sitemapObservesRobotsMetaNoindex")) ||
                         (seoManager && seoManager->shouldCheckRobotsTag());
    input.images = controlState(CrawlControl::imgButton) == 1;
    input.encoding = RenderedPageBodies::bodyEncoding(*page, getDetectedEncoding());
    // Only a starting point can be read as plain text. An XML starting point sets this flag too,
    // and outside plain text mode startExtraction sets xmlMode for it as well.
    input.plainText = page->isStartingPoint() && (plainTextMode || isXml);
    const std::optional<QByteArray> data = page->getData();
    if (!data) {
        page->setIsHTML(false);
        // The same rule appears in applyExtractionHead: a page that turns out not to be parseable
        // drops its data only while the runJS control is off.
        if (controlState(CrawlControl::runJS) == 0)
            page->clearData();
        return false;
    }
    input.data = *data;
    return true;
}

// Runs the cheap refusals first and builds the parse input last. Everything the parse needs is put
// into the input here, so that it need not go back to the record or the controls while it is
// queued.
VaraZadorirHub::ExtractStart VaraZadorirHub::startExtraction(const Record &page)
{
    const QString effective = page->getActualLinkUrl();
    const std::optional<StrictUrl> pageUrl = urlOf(effective);
    if (!pageUrl) {
        hsLog(1, QStringLiteral("badly formed url: %1").arg(page->getLinkUrl()));
        return ExtractStart::Tail;
    }
    if (!followsLinksOf(page, *pageUrl))
        return ExtractStart::Tail;

    // The test looks for ".xml" anywhere in the address, so "/map.xml?page=2" counts as well as
    // "/map.xml".
    const bool isXml = effective.contains(QStringLiteral(".xml"));
    const bool pdf = page->getIsPDF();
    if (!(page->getIsHTML() || pdf || plainTextMode || (page->isStartingPoint() && isXml)))
        return ExtractStart::Tail;

    PageExtraction::Input input;
    input.pdf = pdf;
    input.pageUrl = *pageUrl;
    input.effective = effective;
    input.xmlMode = !pdf && page->isStartingPoint() && !plainTextMode && isXml;
    input.tolerateUpADirectory = defaults->boolForKey(QStringLiteral("tolerateUpADirectory"));
    // The terms travel with the input only for a search of the page source. storeInPageStore asks
    // searchesPageSource() again to decide whether to read the parse's answer, so both places must
    // use the same condition.
    if (searchesPageSource())
        input.sourceTerms = searchTerms;
    if (!pdf) {
        if (!fillExtractionInput(page, input, isXml))
            return ExtractStart::Done;
        extractions.enqueue(page, std::make_shared<PageExtraction>(std::move(input)));
        return ExtractStart::Pending;
    }
    // The PDF reader stays on this thread; its links are walked here at once.
    std::unique_ptr<HlvnParser> pdfParser = HlvnPDFParser::initWithData(page->getData());
    // The PDF parser received the body directly when it was created. The input needs its own copy
    // only when the source is to be searched for terms.
    if (!input.sourceTerms.isEmpty())
        input.data = page->getData().value_or(QByteArray());
    PageExtraction work(std::move(input));
    work.setParser(std::move(pdfParser));
    work.run();
    // Resend cannot occur here, since applyExtractionHead considers a meta refresh only for pages
    // that are not PDFs. What is left besides Tail is Done, which a missing parser gives.
    return applyExtraction(page, work) == ExtractStep::Tail ? ExtractStart::Tail : ExtractStart::Done;
}

// Applies queued parses in the order given by nextToApply. Each page passes through a head step,
// one or more turns of link walking and an end step. A walk that cannot finish stays in its queue
// entry, and the next call resumes it there without repeating the head step.
void VaraZadorirHub::applyReadyExtractions()
{
    // An extraction applied from inside another (a page sent again answers synchronously) waits for
    // the outer loop, so that the order stays the arrival order.
    if (extractions.applying)
        return;
    // A long walk's next turn is queued behind the events that came in during the last one: pages that
    // say they are ready meanwhile wait for it, rather than take turns ahead of those events.
    if (extractions.turnPosted)
        return;
    extractions.applying = true;
    // The budget is shared by all pages applied in this call. If the first page has 1500 links and
    // the second 1000, the second stops after 548 and its other 452 wait for a later turn.
    size_t budget = kLinksPerTurn;
    while (const std::optional<size_t> at = extractions.nextToApply()) {
        // Held here: whatever the steps below set off, the page and its parse stay alive.
        std::shared_ptr<PageExtraction> work = extractions.at(*at).work;
        const Record page = extractions.at(*at).page;
        std::shared_ptr<HubLinkWalk> walk = extractions.at(*at).walk;
        if (!walk) {
            const ExtractStep step = applyExtractionHead(page, *work, walk);
            // The head step can set off code that changes the queue, so the position found before
            // it may be stale. The entry is looked up again by its work; if it is gone, someone
            // else has taken it over and the loop stops.
            const std::optional<size_t> still = extractions.indexOf(work);
            if (!still)
                break;
            if (step != ExtractStep::Walk) {
                // The entry leaves the queue before its closing work runs, so that calls made from
                // there no longer find this page among the pending ones.
                PendingExtraction next = extractions.take(*still);
                // The last reference goes with the queue entry, to be freed off this thread.
                work.reset();
                endPendingExtraction(std::move(next), step);
                continue;
            }
            extractions.at(*still).walk = walk;
        }
        // The budget is passed by reference and counts down inside walkLinks. A false result
        // together with a zero budget means the turn is used up; false with budget left means the
        // next links are not resolved yet.
        const bool over = walkLinks(*walk, budget);
        walk.reset();
        extractions.releaseWalkedLinks(work);
        offerWaitingRecords();
        const std::optional<size_t> still = extractions.indexOf(work);
        if (!still)
            break;
        if (!over) {
            // Out of budget: the rest in a later turn, after the events that came in meanwhile. Else
            // the next part of the page is still being resolved and says so when it is done.
            if (budget == 0 && !extractions.turnPosted) {
                extractions.turnPosted = true;
                QMetaObject::invokeMethod(this, &VaraZadorirHub::continueApplying, Qt::QueuedConnection);
            }
            break;
        }
        PendingExtraction next = extractions.take(*still);
        // The walk points into the extraction without owning it, so it goes before the work is
        // given up. Its destructor also returns the walk's own users of the pooled page URL and
        // title.
        next.walk.reset();
        const ExtractStep step = applyExtractionEnd(page, *work);
        work.reset();
        endPendingExtraction(std::move(next), step);
    }
    extractions.applying = false;
}

void VaraZadorirHub::continueApplying()
{
    // The flag has to be cleared first: applyReadyExtractions returns at once while it is set, and
    // the rest of the walk would never be taken up.
    extractions.turnPosted = false;
    applyReadyExtractions();
}

// Closes an entry already taken from the queue. The tail runs first and the parse is disposed of
// next. Only then does the page move on, to a new request for Resend, or else to the finish that
// arrived while its extraction was pending.
void VaraZadorirHub::endPendingExtraction(PendingExtraction next, ExtractStep step)
{
    if (step == ExtractStep::Tail)
        extractionTail(next.page);
    extractions.dispose(std::move(next.work));
    // A page that is sent again skips threadHasFinished for the old request, even if that finish
    // has arrived; resendKeepingSlot settles the slot instead.
    if (step == ExtractStep::Resend)
        resendKeepingSlot(next);
    else if (next.finishArrived)
        threadHasFinished(next.page);
}

// Keeps the scheduler's slot count right across a second request for the same page. If the finish
// has arrived but the slot was not given back, neither branch runs and the new request carries on
// in the slot the page still has.
void VaraZadorirHub::resendKeepingSlot(const PendingExtraction &pending)
{
    const Record &page = pending.page;
    if (!pending.finishArrived) {
        // The first fetch's finish is still to come: it then only schedules.
        extractions.noteSlotReleasedEarly(page);
    } else if (pending.slotGivenBack) {
        extractions.forgetSlotReleasedEarly(page);
        scheduler.takeSlot();
    }
    hsLog(2, QStringLiteral("sending another request for %1 after meta redirection").arg(page->getActualLinkUrl()));
    sendAsyncServerResponse(page);
}

// Empties the queue at once, without turns or budget. Entries are taken out before any is applied,
// so calls made on the way find an empty queue. A meta refresh met here sends no new request: the
// Resend step just skips the tail.
void VaraZadorirHub::drainExtractions()
{
    if (extractions.empty())
        return;
    std::deque<PendingExtraction> all = extractions.takeAll();
    for (PendingExtraction &next : all) {
        next.work->resolveUnstartedParts();
        ExtractStep step;
        // An entry with a walk has had its head step in an earlier turn, so it only needs the
        // remaining links and the end step. Applying it from the start would set the page facts
        // and store the page a second time.
        if (next.walk) {
            size_t budget = std::numeric_limits<size_t>::max();
            walkLinks(*next.walk, budget);
            next.walk.reset();
            step = applyExtractionEnd(next.page, *next.work);
        } else {
            step = applyExtraction(next.page, *next.work);
        }
        if (step == ExtractStep::Tail)
            extractionTail(next.page);
        next.work.reset();
        if (next.finishArrived)
            QTimer::singleShot(0, this, [this, page = next.page] { threadHasFinished(page); });
    }
}

// Does head, walk and end in one go with a budget that cannot run out in practice. It serves PDFs,
// whose parse has just run on this thread, and drained entries whose walk had not begun.
VaraZadorirHub::ExtractStep VaraZadorirHub::applyExtraction(const Record &page, PageExtraction &extraction)
{
    std::shared_ptr<HubLinkWalk> walk;
    const ExtractStep step = applyExtractionHead(page, extraction, walk);
    if (step != ExtractStep::Walk)
        return step;
    size_t budget = std::numeric_limits<size_t>::max();
    walkLinks(*walk, budget);
    walk.reset();
    return applyExtractionEnd(page, extraction);
}

// Turns a meta refresh into a redirect of the same record. An empty result means there is nothing
// to follow and the head step goes on; otherwise the old status and body are cleared and the
// caller returns the step given here.
std::optional<VaraZadorirHub::ExtractStep> VaraZadorirHub::followMetaRefresh(const Record &page,
                                                                            const PageExtraction &extraction)
{
    const QString &effective = extraction.input().effective;
    const std::optional<QString> &target = extraction.metaRefreshHref();
    const std::optional<StrictUrl> to = target ? makeNSURLFromString(*target, effective) : std::nullopt;
    // A target that makes no URL, or the page itself: parsing carries on.
    if (!to || URLEncoding::encodedURLString(effective) == to->absoluteString())
        return std::nullopt;
    page->setStatus(QStringLiteral(""));
    page->clearData();
    page->setRedir(URLEncoding::decodedURLString(to->absoluteString()));
    page->incRedirectCount();
    // The count is tested after it has been raised: at 10 the page is still sent again, at 11 it
    // gets the "recurring redirect" status and ends with Done.
    if (page->getRedirectCount() > 10) {
        page->setStatus(QStringLiteral("recurring redirect"));
        return ExtractStep::Done;
    }
    // The page comes back through its new fetch.
    return ExtractStep::Resend;
}

// Applies everything that comes before the links. The result tells the caller how to go on: Walk
// comes with a walk object filled in, Tail means the page is ready for its closing work, Resend
// asks for a new fetch, and Done ends the page without a tail.
VaraZadorirHub::ExtractStep VaraZadorirHub::applyExtractionHead(const Record &page, PageExtraction &extraction,
                                                                std::shared_ptr<HubLinkWalk> &walk)
{
    const bool pdf = extraction.input().pdf;
    HlvnParser *const parser = extraction.parser();
    if (!parser) {
        page->setIsHTML(false);
        if (controlState(CrawlControl::runJS) == 0)
            page->clearData();
        return ExtractStep::Done;
    }
    if (!pdf) {
        hsLog(3, QStringLiteral("parser inited"));
        if (parser->isMetaRefresh()) {
            if (const std::optional<ExtractStep> step = followMetaRefresh(page, extraction))
                return *step;
        }
        page->setHeadContainsNoFollow(parser->getHeadContainsNofollow());
        page->setHeadContainsNoIndex(parser->getHeadContainsNoindex());
    }

    // Page facts, canonical, page store and links.
    bool withLinks = false;
    // When the parser reports no length, the facts of the page are left as they were and withLinks
    // stays false. The steps below still run, so such a page can reach the page store and go
    // through an empty walk.
    if (parser->getLength() > 0) {
        page->setLinkPageTitle(parser->getTitle());
        page->setMetaDescription(parser->getDescription());
        page->setHeadings(parser->getHeadings());
        page->setKeywords(parser->getKeywords());
        page->setFileSize(parser->getFileSize());
        page->setWordCount(static_cast<int>(parser->getWordCount()));
        if (defaults->boolForKey(QStringLiteral("useTextContent")))
            page->setTextContent(parser->getTextContentAsData());
        if (controlState(CrawlControl::countKeywords) == 1)
            page->setKeywordStuffed(parser->isKeywordStuffed());
        handleCanonical(page, extraction);
        withLinks = true;
    }
    // The title is looked up before this page's own is registered below, so the question is about
    // pages applied earlier. A repeated title ends the page here, with no page-store entry, no
    // links and no spelling or grammar count.
    if (controlState(CrawlControl::uniqueTitleButton) == 1 && weHaveThisTitleAlready(page))
        return ExtractStep::Tail;
    if (page->isErrorPage() && !checkErrorPages())
        withLinks = false;
    if (controlState(CrawlControl::uniqueTitleButton) == 1)
        addToLookup(page, page->getLinkPageTitle());
    if (!rechecking && shouldBeInSitemapCollection(page))
        storeInPageStore(page, extraction);
    // Links lie one level below their page, so the test is strict. With a level limit of 3, a page
    // at distance 2 is walked and its new links get distance 3; those pages are parsed in turn,
    // but their links are not walked.
    if (page->getDistanceFromHome() < controlInteger(CrawlControl::levelsLimitField) &&
        getCount() < controlInteger(CrawlControl::linksLimitField)) {
        walk = beginLinkWalk(page, *parser, extraction, withLinks);
        return ExtractStep::Walk;
    }
    // Beyond the limits no walk is made, but the counts of the end step are still due, so it is
    // run from here.
    return applyExtractionEnd(page, extraction);
}

// Last step after the walk, or straight after the head when the limits forbid one. It needs the
// parser alive, so the extraction must not be disposed of before it. PDFs skip the counts and keep
// the word count set in the head.
VaraZadorirHub::ExtractStep VaraZadorirHub::applyExtractionEnd(const Record &page, PageExtraction &extraction)
{
    const QString &effective = extraction.input().effective;
    HlvnParser *const parser = extraction.parser();
    if (!extraction.input().pdf && parser) {
        if (hsLogEnabled(3))
            hsLog(3, QStringLiteral("setting word count for %1 to %2").arg(effective).arg(parser->getWordCount()));
        page->setWordCount(static_cast<int>(parser->getWordCount()));
        if (controlState(CrawlControl::checkSpelling) == 1) {
            hsLog(3, QStringLiteral("setting spelling count for %1").arg(effective));
            page->setSpellingCount(static_cast<int>(parser->getSpellingCount(this)));
            if (seoManager)
                seoManager->addWords(parser->getAllSpelling(), page);
        }
        if (controlState(CrawlControl::checkGrammar) == 1) {
            hsLog(3, QStringLiteral("setting grammar count for %1").arg(effective));
            page->setGrammarCount(static_cast<int>(parser->getGrammarCount(this)));
        }
    }
    if (hsLogEnabled(3))
        hsLog(3, QStringLiteral("finished parsing all links on %1").arg(effective));
    return ExtractStep::Tail;
}

// Closing work for a page, whether it was parsed or refused by startExtraction. It may clear the
// record's data, so nothing that reads the body from the record may be placed after it.
void VaraZadorirHub::extractionTail(const Record &page)
{
    if (!carryOnRegardlessOfLowDiscSpace) {
        const quint64 free = getFreeDiskspacePrivate();
        if (hsLogEnabled(3))
            hsLog(3, QStringLiteral("disc space: %1 bytes").arg(free));
        if (free < kLowDiscSpace) {
            const int answer = UserInteraction::alert(
                QStringLiteral("Low disc space"),
                QStringLiteral("Corvexa has detected that the system disc is very low on storage space. Do you want to "
                               "pause this scan or continue anyway?"),
                {hsHalvorn(QStringLiteral("Pause")), hsHalvorn(QStringLiteral("Continue"))});
            // The answer is the position in the button list, so 0 is Pause. Continue sets the flag
            // and ends the checks; after Pause the flag stays unset, so the next page that gets
            // here asks again if space is still short.
            if (answer == 0)
                stop();
            else
                carryOnRegardlessOfLowDiscSpace = true;
        }
    }
    if (!shouldCacheData())
        page->clearData();
    if (mainTabView && mainTabView->isLiveview() && results)
        results->reloadData();
    page->clearWTG();
    hsLog(3, QStringLiteral("extract loop done"));
}

// ---------------------------------------------------------------------------------------------------
// Canonical URL

void VaraZadorirHub::handleCanonical(const Record &page, PageExtraction &extraction)
{
    HlvnParser &parser = *extraction.parser();
    // Resolved with the parse; again here only if the page's address moved since.
    const QString effective = page->getActualLinkUrl();
    const PageExtraction::Canonical canonical = effective == extraction.input().effective
                                                    ? extraction.canonical()
                                                    : PageExtraction::resolveCanonical(parser.getCanonical(), effective);
    if (!canonical.named)
        return;
    // The page names a canonical that yields no URL. Any earlier value is removed, whereas a page
    // that names none returns above and keeps what the record holds.
    if (!canonical.url) {
        page->setCanonical(std::nullopt);
        return;
    }
    const StrictUrl *const url = &*canonical.url;
    const QString &decoded = canonical.decoded;
    page->setCanonical(decoded);

    // These are the limits of the head step turned round: the record would lie one level below
    // this page, so a page at the last level adds none.
    if (page->getDistanceFromHome() >= controlInteger(CrawlControl::levelsLimitField) ||
        getCount() >= controlInteger(CrawlControl::linksLimitField))
        return;
    const bool internal = compareHost(url->host(), scope.domains());
    if (weHaveThisOneAlready(decoded, nullptr, internal))
        return;
    const QString text = QStringLiteral("canonical");
    const Record link = newLinkRecord(page, url->absoluteString(), internal, text, parser.getTitle());
    // In sitemap-only mode an external canonical is recorded but marked as not checked and counted
    // as done at once. A record that already has a status is left alone, so it is not marked and
    // counted again here.
    if (controlState(CrawlControl::blacklistByRobotsTxtCheckBox) == 0 && url->scheme() != u"ftp" && !internal &&
        controlState(CrawlControl::sitemapOnly) == 1 && link->getStatus().isEmpty()) {
        link->setStatus(hsHalvorn(QStringLiteral("Not checked")));
        incNumberDone(link);
    }
    if (link->getIsImage())
        page->addLinkedImage(link);
    add(link);
}

// ---------------------------------------------------------------------------------------------------
// Page store

bool VaraZadorirHub::searchesPageSource() const
{
    // Without a controls object the answer is no, and a finishing search then looks through the
    // parser's text content instead of the source.
    return actionWhenFinished == FinishSearch && controls && controls->selectedTag(CrawlControl::searchEntireSource) == 0;
}

// Decides whether the page enters the SEO store and then sets its change frequency. The frequency
// is set for every page that gets here, including those the store did not take, but not when there
// is no SEO manager.
void VaraZadorirHub::storeInPageStore(const Record &page, const PageExtraction &extraction)
{
    if (!seoManager)
        return;
    const QString effective = page->getActualLinkUrl();
    if (actionWhenFinished != FinishSearch) {
        if (!pathExtensionHasPdf(effective)) {
            // A page whose redirect target already has another record is not added, as that record
            // stands for the same content.
            const bool redirectKnown =
                !page->getRedir().isEmpty() && weHaveThisOneAlready(page->getRedir(), page, true) != nullptr;
            if (!redirectKnown)
                seoManager->add(page);
            if (defaults->boolForKey(QStringLiteral("showPiecharts")))
                seoManager->updateScanningRadarChart();
        }
    } else {
        // Reverse search keeps the pages without the terms. With reverse off, a page that has them
        // is added along with the terms found; with reverse on, that page is passed over and one
        // without them is added.
        const bool reverse = controlState(CrawlControl::reverseSearch) == 1;
        if (searchesPageSource()) {
            // The body was searched with the parse: the record may no longer hold it.
            const std::optional<QStringList> &found = extraction.sourceTermsFound();
            if (reverse && !found) {
                seoManager->add(page);
            } else if (!reverse && found) {
                seoManager->add(page);
                page->setSearchTerms(found);
            }
        } else {
            const std::optional<QStringList> found = string(extraction.parser()->getTextContent(), searchTerms);
            if (reverse && !found) {
                seoManager->add(page);
            } else if (!reverse && found) {
                page->setSearchTerms(found);
                seoManager->add(page);
            }
        }
    }
    // A configured rule that fits the address takes precedence over the general frequency from the
    // controls.
    const std::optional<QVariantMap> rule = configManager ? configManager->ruleThatApplies(effective) : std::nullopt;
    if (rule)
        page->setChangeFrequency(rule->value(QStringLiteral("update")).toString());
    else
        page->setChangeFrequency(controlText(CrawlControl::sitemapChangeFrequency));
}

// ---------------------------------------------------------------------------------------------------
// Links

VaraZadorirHub::Record VaraZadorirHub::newLinkRecord(const Record &page, const QString &absolute, bool internal,
                                                     const QString &linkText, const std::optional<QString> &pageTitle,
                                                     const QString *decoded)
{
    // Builds the record but does not add it to the crawl; each caller sets what else it needs and
    // then calls add.
    const Record link = VaraZadorirUrl::initWithOwner(this);
    link->setIsInternal(internal);
    // The link walk passes the decoded address that came with the resolved link, which saves
    // decoding it again. Callers without one, such as handleCanonical, leave the pointer null.
    link->setLinkUrl(decoded ? *decoded : URLEncoding::decodedURLString(absolute),
                     controlState(CrawlControl::qsButton) == 1);
    link->setLinkText(linkText);
    link->addOnPageUrl(page->getActualLinkUrl());
    link->addOnPageName(pageTitle);
    link->addOnPageLinkText(linkText);
    link->setDistanceFromHome(page->getDistanceFromHome() + 1);

    // A link the scope refuses is counted as done now, but the record is still returned and the
    // caller still adds it, so it is listed all the same.
    if (scope.refuseNewLink(link, absolute, readsLocalFiles()))
        incNumberDone(link);
    return link;
}

// A page's link walk, kept from one turn of the event loop to the next.
struct HubLinkWalk {
    using Record = VaraZadorirUrl::Ptr;
    Record page;
    // Not owned. The extraction must live as long as the walk, which is why the callers hold the
    // work and drop the walk first.
    PageExtraction *extraction = nullptr;
    bool withLinks = false;
    QString effective;
    std::optional<QString> pageName;
    bool hashIsBad = false;
    int sitemapOnly = 0;
    bool limitOccurrences = false;
    qint32 occurrencesLimit = 0;
    bool plainTextStart = false;
    bool httpIsExternal = false;
    bool log2 = false;
    bool log3 = false;
    ScopeRules::KnownLinkRules rules;
    // Positions of this page's entries in insecureList, one for each type: 0 for internal http
    // links, 1 for mixed content, -1 while there is none. They are kept between turns, so existing
    // entries must not move while a walk is open.
    qsizetype entryIndex[2] = {-1, -1};
    // Most links of a page are occurrences of known records: the page's URL and title are interned
    // once for the walk.
    bool idsHeld = false;
    quint32 urlId = 0;
    quint32 nameId = 0;
    // Hosts repeat from link to link: each is compared with the site's domains once for the page.
    struct HostAnswer {
        QString host;
        bool internal;
    };
    std::vector<HostAnswer> hostAnswers;
    // The page's list in the link store, kept between links (null: to be looked up again, as a new
    // record lists itself and may move the table's entries).
    PackedIdList *pageList = nullptr;
    // The occurrences added in this turn take their users of the page's URL and title ids at once, at
    // the end of the turn. The records' own link texts move between pooled texts in bulk too, off the
    // pool's lock that the threads resolving pages take.
    quint32 idsAdded = 0;
    std::vector<OccurrenceTextPool::Exchange> exchanges;

    void endTurn()
    {
        // Hands over the text exchanges gathered in this turn and then takes one user of each page
        // id per added occurrence. Until then the occurrences rely on the user that the walk
        // itself holds, so this must run before the walk is destroyed.
        OccurrenceTextPool::linkTexts().exchangeMany(exchanges.data(), exchanges.size());
        exchanges.clear();
        if (idsAdded == 0)
            return;
        OccurrenceTextPool::pageUrls().retain(urlId, idsAdded);
        OccurrenceTextPool::pageNames().retain(nameId, idsAdded);
        idsAdded = 0;
    }
    ~HubLinkWalk()
    {
        if (!idsHeld)
            return;
        // Gives back only the single user that each intern call took in beginLinkWalk. The
        // occurrences have users of their own from endTurn, so the pooled texts outlive the walk
        // where they are still needed.
        OccurrenceTextPool::pageUrls().release(urlId);
        OccurrenceTextPool::pageNames().release(nameId);
    }
};

// Reads the settings once for the whole page. A walk can stretch over several turns of the event
// loop, and this way its links are all judged by the same values even if the user changes a
// control in between.
std::shared_ptr<HubLinkWalk> VaraZadorirHub::beginLinkWalk(const Record &page, HlvnParser &parser,
                                                           PageExtraction &extraction, bool withLinks)
{
    auto walk = std::make_shared<HubLinkWalk>();
    walk->page = page;
    walk->extraction = &extraction;
    walk->withLinks = withLinks;
    walk->effective = page->getActualLinkUrl();
    walk->pageName = parser.getTitle();
    walk->hashIsBad = controlState(CrawlControl::hashIsBad) != 0;
    walk->sitemapOnly = controlState(CrawlControl::sitemapOnly);
    walk->limitOccurrences = defaults->boolForKey(QStringLiteral("limitOccurrences"));
    walk->occurrencesLimit = static_cast<qint32>(defaults->integerForKey(QStringLiteral("occurrencesLimit")));
    walk->plainTextStart = plainTextMode && page->isStartingPoint();
    walk->httpIsExternal = defaults->boolForKey(QStringLiteral("httpIsExternal"));
    walk->log2 = hsLogEnabled(2);
    walk->log3 = hsLogEnabled(3);
    walk->rules = scope.knownLinkRules();
    // Without an address nothing is pooled and idsHeld stays false; noteKnownOccurrence then adds
    // its occurrences through the plain setters.
    if (!walk->effective.isEmpty()) {
        walk->urlId = OccurrenceTextPool::pageUrls().intern(walk->effective);
        walk->nameId =
            OccurrenceTextPool::pageNames().intern(walk->pageName ? *walk->pageName : QStringLiteral("untitled"));
        walk->idsHeld = true;
    }
    return walk;
}

bool VaraZadorirHub::isInternalHost(HubLinkWalk &walk, const QString &host)
{
    // A plain-text start adds domains as it goes, so it compares every time.
    if (walk.plainTextStart)
        return scope.compareHost(host, scope.domains(), walk.rules.subdomains);
    for (const HubLinkWalk::HostAnswer &answer : walk.hostAnswers) {
        // Shared QStrings have the same data pointer, so a repeated host is often recognised
        // without comparing its characters.
        if (answer.host.constData() == host.constData() || answer.host == host)
            return answer.internal;
    }
    const bool internal = scope.compareHost(host, scope.domains(), walk.rules.subdomains);
    // The list is searched from the front for each link, so it is kept to 16 hosts. Hosts met
    // after that are compared with the domains each time, with the same answer.
    if (walk.hostAnswers.size() < 16)
        walk.hostAnswers.push_back({host, internal});
    return internal;
}

// Gathers the insecure links of a page in one entry per type. The first link makes the entry and
// remembers its position; later ones extend its "array". The type indexes entryIndex, so it must
// be 0 or 1.
void VaraZadorirHub::noteInsecure(HubLinkWalk &walk, int type, const QString &absolute)
{
    qsizetype &index = walk.entryIndex[type];
    if (index < 0) {
        QVariantMap entry;
        entry.insert(QStringLiteral("type"), type);
        entry.insert(QStringLiteral("url"), walk.effective);
        entry.insert(QStringLiteral("array"), QStringList{absolute});
        insecureList.append(entry);
        index = insecureList.size() - 1;
        return;
    }
    QVariantMap &entry = insecureList[index];
    // value() returns a copy, so the lengthened list has to be inserted again to take effect.
    QStringList list = entry.value(QStringLiteral("array")).toStringList();
    list << absolute;
    entry.insert(QStringLiteral("array"), list);
}

// Makes a finished record for a link without a usable address, such as "#". It is called before
// any search for known records, so each such link gets its own. The record is counted as done, as
// there is nothing to fetch.
void VaraZadorirHub::addMissingLinkRecord(HubLinkWalk &walk, const PageExtraction::Link &link)
{
    const Record record = VaraZadorirUrl::initWithOwner(this);
    record->setLinkText(link.linkText);
    record->addOnPageUrl(walk.effective);
    record->addOnPageName(walk.pageName);
    record->addOnPageLinkText(link.linkText);
    record->setDistanceFromHome(walk.page->getDistanceFromHome() + 1);
    record->setStatus(hsHalvorn(QStringLiteral("missing link url")));
    record->setIsInternal(true);
    record->setLinkUrl(link.text == u"#" ? QStringLiteral("#") : QStringLiteral("empty quotes"), false);
    incNumberDone(record);
    add(record);
    walk.pageList = nullptr;
}

// Adds one more occurrence to a record that exists already, which is the common case in a walk.
void VaraZadorirHub::noteKnownOccurrence(HubLinkWalk &walk, const PageExtraction::Link &link, const Record &known)
{
    // The test is made before adding, and the limit itself still passes: with a limit of 100, a
    // record at 100 takes one more and a record at 101 takes none. Past it, the link store and the
    // page's linked images are left alone too.
    if (walk.limitOccurrences && known->getOnpagecount() > walk.occurrencesLimit)
        return;
    const QString &linkText = link.linkText;
    if (walk.idsHeld) {
        // The link's text was pooled off this thread, and the occurrence takes over that user; a text
        // not pooled there is pooled here.
        const bool pooled = link.holdsLinkTextId;
        const quint32 textId =
            pooled ? link.linkTextId : OccurrenceTextPool::linkTexts().intern(linkText, link.linkTextHash);
        // On success the record owns the text user, so a pooled one must be handed over or the
        // extraction would release it as well. On failure a user taken here is released at once,
        // while a pooled one stays with the extraction.
        if (known->addOccurrenceInterned(walk.urlId, walk.nameId, textId, linkText, link.nofollow, &walk.exchanges)) {
            ++walk.idsAdded;
            if (pooled)
                walk.extraction->handOverLinkTextId();
        } else if (!pooled) {
            OccurrenceTextPool::linkTexts().release(textId);
        }
        linkStore.addLinkToPage(known, walk.effective, walk.pageList);
    } else {
        known->addOnPageUrl(walk.effective);
        known->addOnPageName(walk.pageName);
        known->addOnPageLinkText(linkText);
        known->addNofollow(link.nofollow);
        known->setLinkText(linkText);
    }
    if (walk.log2)
        hsLog(2, QStringLiteral("finished setting (a)"));
    if (known->getIsImage())
        walk.page->addLinkedImage(known);
}

// The record is filled in completely before add, so that whatever add sets off sees the image,
// nofollow and insecure facts already in place.
void VaraZadorirHub::addNewLinkRecord(HubLinkWalk &walk, const PageExtraction::Link &link, bool internal)
{
    const QString &absolute = link.absolute;
    const QString &linkText = link.linkText;
    const Record &page = walk.page;
    const Record record = newLinkRecord(page, absolute, internal, linkText, walk.pageName, &link.decoded);
    walk.pageList = nullptr;
    if (scanningHttpsSite) {
        // Mixed content is an http image or linked file on an https site. An ordinary http link is
        // not counted here; if internal, it may be noted as type 0 below.
        if ((record->getIsImage() || linkText.contains(QStringLiteral("[linked file]"))) && link.url->scheme() == u"http") {
            page->setHasMixedContent(true);
            if (seoManager)
                seoManager->incMixedContent();
            hsLogAlways(QStringLiteral("setting mixed content - %1 appears on %2").arg(absolute, walk.effective));
            noteInsecure(walk, 1, absolute);
        }
        if (internal && isLinkHttpOnHttpsSite(absolute, walk.effective) && walk.httpIsExternal)
            noteInsecure(walk, 0, absolute);
    }
    if (record->getIsImage())
        page->addLinkedImage(record);
    record->addNofollow(link.nofollow);
    if (walk.log3)
        hsLog(3, QStringLiteral("finished setting (b) adding"));
    add(record);
}

// Sorts out links that get no record. Missing ones pass only when hashIsBad is set, and those
// whose text could not be made into a URL are logged and dropped.
bool VaraZadorirHub::walksLink(const HubLinkWalk &walk, const PageExtraction::Link &link) const
{
    if (link.missing && !walk.hashIsBad)
        return false;
    if (link.resolution != PageExtraction::Resolution::Direct) {
        hsLog(2, QStringLiteral("unusual characters in the url, trying IDNA encoding"));
        if (link.resolution == PageExtraction::Resolution::Failed) {
            hsLog(1, QStringLiteral("Corvexa can not make a valid url from\n%1").arg(link.text));
            return false;
        }
        if (walk.log2)
            hsLog(2, QStringLiteral("Have translated unicode to: %1").arg(link.translated));
    }
    return true;
}

// Used for a plain-text starting list, where the listed addresses themselves define the site.
// Later links on the same host then count as internal, which is why isInternalHost keeps no
// answers for such a walk.
void VaraZadorirHub::adoptHostOf(const PageExtraction::Link &link)
{
    hsLog(1, QStringLiteral("adding %1 to domains list").arg(link.host));
    if (!link.host.isEmpty())
        scope.domains().append(link.host);
    addSiteOrigin(QUrl(link.absolute));
}

// Walks links until the page is finished (true), or until the budget is spent or the next link is
// not resolved yet (false). The position is kept in the extraction, so another call carries on at
// the next link.
bool VaraZadorirHub::walkLinks(HubLinkWalk &walk, size_t &budget)
{
    PageExtraction &extraction = *walk.extraction;
    // The page's list may have moved since the last turn.
    walk.pageList = nullptr;
    // The destructor ends the turn on each way out, so the ids and exchanges gathered are settled
    // both when the walk pauses and when it completes.
    struct EndTurn {
        HubLinkWalk &walk;
        ~EndTurn() { walk.endTurn(); }
    } endTurn{walk};

    const size_t ready = walk.withLinks ? extraction.readyLinkCount() : 0;
    while (walk.withLinks) {
        const size_t next = extraction.nextLinkIndex();
        // The end of the list is considered before the budget, so a page whose last link uses up
        // the budget counts as finished and needs no extra turn.
        if (next < extraction.linkCount() && (next >= ready || budget == 0))
            return false;
        // Asked before every link after the first, and once more at the end.
        if (walk.log3 && next > 0)
            hsLog(3, QStringLiteral("getting next href"));
        if (next >= extraction.linkCount()) {
            walk.withLinks = false;
            break;
        }
        const PageExtraction::Link &link = *extraction.nextLink();
        // Skipped links cost budget too. The check above stops at zero, so this unsigned count
        // cannot wrap round.
        --budget;
        if (walk.log2)
            hsLog(2, QStringLiteral("starting loop with %1").arg(link.text));
        if (!walksLink(walk, link))
            continue;
        if (link.missing) {
            addMissingLinkRecord(walk, link);
            continue;
        }

        if (walk.log2 && !link.toleratedFrom.isEmpty())
            hsLog(2, QStringLiteral("we're being tolerant - %1 is now %2").arg(link.toleratedFrom, link.absolute));
        bool internal = isInternalHost(walk, link.host);
        // Ignored addresses are left out before the search, so they do not even add an occurrence
        // to a record that is already known.
        if (shouldBeIgnored(link.absolute))
            continue;

        if (const Record known = scope.knownRecordForKey(link.key, link.decoded, nullptr, internal, walk.rules)) {
            noteKnownOccurrence(walk, link, known);
            continue;
        }

        // Reached only by links without a record. Setting internal by hand matters because the
        // answer above was worked out before the host was adopted; left false, the sitemap-only
        // test below would drop the link.
        if (walk.plainTextStart) {
            adoptHostOf(link);
            internal = true;
        }
        // The tests from here on only keep new records from being made. A mailto or external link
        // that already has a record was noted as an occurrence above.
        if (link.mailtoEtc)
            continue;
        if (!internal && walk.sitemapOnly != 0)
            continue;
        if (link.absolute.isEmpty())
            continue;
        addNewLinkRecord(walk, link, internal);
    }
    // The page's list is whole: the room kept for its growth goes back.
    linkStore.squeezePage(walk.effective);
    return true;
}
