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

#include <QPointer>
#include <algorithm>
#include <limits>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <malloc.h>
#include <mutex>

namespace {

constexpr quint64 kLowDiscSpace = 786432000ULL;
// A page's links are resolved in parts of at least this many, on at most this many threads, in
// parts of at most kMaxLinksPerPart (a page of a million links is resolved a few parts at a time).
constexpr size_t kLinksPerPart = 128;
constexpr size_t kMaxParts = 8;
constexpr size_t kMaxLinksPerPart = 2048;
// Threads that parse pages: enough to keep up with the request slots and to resolve a large page in
// parts without holding up the pages behind it; each more costs a memory arena.
constexpr int kExtractionThreads = 8;
// Pool priorities: resolving parts of a parsed page, then parsing (0), then freeing applied pages.
constexpr int kPartPriority = 1;
constexpr int kFreePriority = -1;
// A body of at least this many bytes takes milliseconds to parse: while such a page is being parsed,
// the parsed pages behind it are applied first.
constexpr qsizetype kLargePageBytes = 512 * 1024;
// Links of an applied page freed by one task: a large page is freed on several threads at once.
constexpr size_t kLinksPerFreeSlice = 2048;
// Links walked in one turn of the event loop before the responses and sends that came in meanwhile.
constexpr size_t kLinksPerTurn = 2048;

// A URL made of a text: as written, else percent-encoded.
std::optional<StrictUrl> urlOf(const QString &text)
{
    if (std::optional<StrictUrl> url = StrictUrl::parse(text))
        return url;
    return StrictUrl::parse(URLEncoding::encodedURLString(text));
}

// The C library raises its mmap threshold to the size of any large block freed (up to 32 MB): after
// one huge page, blocks of megabytes come out of the extraction threads' arenas, and what is freed in
// each arena stays resident there. Fixed thresholds keep a block of a megabyte or more mapped on its
// own, given back when freed, and an arena keeps at most a few megabytes free at its end. Set once,
// for the whole process: pages smaller than a megabyte are allocated as before.
void fixAllocatorThresholds()
{
#ifdef M_MMAP_THRESHOLD
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
    });
#endif
}

bool pathExtensionHasPdf(const QString &url)
{
    return VaraZadorirHub::pathExtensionOfUrlText(url).contains(u"pdf", Qt::CaseInsensitive);
}

// Starts resolving the parts of a parsed page that are within reach of its walk; tell is called as
// each is done. Parts go ahead of pages still to parse: an earlier page holds up every page behind it.
void startLinkParts(const std::shared_ptr<PageExtraction> &work, QThreadPool *pool, const std::function<void()> &tell)
{
    while (const std::optional<size_t> part = work->claimPartToStart()) {
        pool->start(
            [work, tell, part = *part] {
                work->resolvePart(part);
                tell();
            },
            kPartPriority);
    }
}

} // namespace

void VaraZadorirHub::extractLinks(const Record &page)
{
    if (!page)
        return;
    const QString effective = page->getActualLinkUrl();
    if (hsLogEnabled(3))
        hsLog(3, QStringLiteral("extracting links from %1").arg(effective));

    // The steps answer whether the tail still runs: a page that is sent again or that holds nothing
    // to parse ends at once; a page handed to a worker goes on when its extraction is applied.
    enum class After { Tail, Done, Pending };
    const After after = [&]() -> After {
        // Well-formed page URL.
        const std::optional<StrictUrl> pageUrl = urlOf(effective);
        if (!pageUrl) {
            hsLog(1, QStringLiteral("badly formed url: %1").arg(page->getLinkUrl()));
            return After::Tail;
        }
        // Another record already stands for the redirect target.
        if (weHaveThisOneAlready(page->getRedir(), page, page->isInternal()))
            return After::Tail;
        if (!compareHost(pageUrl->host(), domains)) {
            hsLog(3, QStringLiteral("not in our domain"));
            return After::Tail;
        }
        if (singlePage && getnthRecord(0) != page) {
            hsLog(3, QStringLiteral("but we're in single page mode"));
            return After::Tail;
        }

        // Blacklist and whitelist.
        if (followBlacklistArray && page->linkContainsOneOfTheseTerms(*followBlacklistArray))
            page->setIsBlacklisted(true);
        if (controlState(CrawlControl::blacklistCheckContentCheckBox) == 0) {
            if (!followWhitelistArray.isEmpty() && !page->linkContainsOneOfTheseTerms(followWhitelistArray) &&
                !page->isStartingPoint())
                page->setIsBlacklisted(true);
        } else {
            if (followBlacklistArray && page->dataContainsOneOfTheseTerms(*followBlacklistArray))
                page->setIsBlacklisted(true);
            if (!followWhitelistArray.isEmpty()) {
                if (page->dataContainsOneOfTheseTerms(followWhitelistArray) ||
                    page->linkContainsOneOfTheseTerms(followWhitelistArray))
                    hsLog(2, QStringLiteral("contains whitelist term - ok"));
                else if (!page->isStartingPoint())
                    page->setIsBlacklisted(true);
            }
        }
        if (page->isBlacklisted()) {
            hsLog(3, QStringLiteral("is on blacklist / not whitelisted"));
            return After::Tail;
        }

        const int nofollow = controlState(CrawlControl::nofollowCheckbox);
        if (nofollow != 0 && !(nofollow == 1 && page->isNofollow() != 1)) {
            hsLog(3, QStringLiteral("is nofollow and nofollow option is selected"));
            return After::Tail;
        }

        const bool isXml = effective.contains(QStringLiteral(".xml"));
        const bool pdf = page->getIsPDF();
        if (!(page->getIsHTML() || pdf || plainTextMode || (page->isStartingPoint() && isXml)))
            return After::Tail;

        PageExtraction::Input input;
        input.pdf = pdf;
        input.pageUrl = *pageUrl;
        input.effective = effective;
        input.xmlMode = !pdf && page->isStartingPoint() && !plainTextMode && isXml;
        input.tolerateUpADirectory = defaults->boolForKey(QStringLiteral("tolerateUpADirectory"));
        if (searchesPageSource())
            input.sourceTerms = searchTerms;
        std::unique_ptr<HlvnParser> pdfParser;
        if (pdf) {
            pdfParser = HlvnPDFParser::initWithData(page->getData());
            if (!input.sourceTerms.isEmpty())
                input.data = page->getData().value_or(QByteArray());
        } else {
            if (hsLogEnabled(2))
                hsLog(2, QStringLiteral("initing parser with data from %1").arg(effective));
            input.checkNoIndex = defaults->boolForKey(QStringLiteral("sitemapObservesRobotsMetaNoindex")) ||
                                 (seoManager && seoManager->shouldCheckRobotsTag());
            input.images = controlState(CrawlControl::imgButton) == 1;
            input.encoding = RenderedPageBodies::bodyEncoding(*page, getDetectedEncoding());
            input.plainText = page->isStartingPoint() && (plainTextMode || isXml);
            const std::optional<QByteArray> data = page->getData();
            if (!data) {
                page->setIsHTML(false);
                if (controlState(CrawlControl::runJS) == 0)
                    page->clearData();
                return After::Done;
            }
            input.data = *data;
        }
        auto work = std::make_shared<PageExtraction>(std::move(input));
        if (pdf) {
            // The PDF reader stays on this thread; its links are walked here at once.
            work->setParser(std::move(pdfParser));
            work->run();
            return applyExtraction(page, *work) == ExtractStep::Tail ? After::Tail : After::Done;
        }

        if (!extractionPool) {
            fixAllocatorThresholds();
            extractionPool = std::make_unique<QThreadPool>();
            extractionPool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, kExtractionThreads));
            // A short-lived pool thread would be made again for nearly every page.
            extractionPool->setExpiryTimeout(-1);
        }
        auto ready = std::make_shared<std::atomic<bool>>(false);
        const bool large = work->input().data.size() >= kLargePageBytes;
        pendingExtractions.push_back({page, work, ready, false, false, large, nullptr});
        QPointer<VaraZadorirHub> self(this);
        QThreadPool *const pool = extractionPool.get();
        extractionPool->start([work, ready, self, pool] {
            const auto tell = [self] {
                QMetaObject::invokeMethod(
                    self.data(), [self] {
                        if (self)
                            self->applyReadyExtractions();
                    },
                    Qt::QueuedConnection);
            };
            work->parse();
            // A large page (an index of thousands of links) would hold up every page behind it: its
            // links are resolved in parts on several threads, and the walk starts on the first part
            // while the later ones are still being resolved.
            const size_t count = work->linkCount();
            work->planParts(std::clamp<size_t>(count / kLinksPerPart, 1,
                                               std::max(kMaxParts, count / kMaxLinksPerPart)));
            // Part 0 is resolved here; the walk starts the parts further on as it goes.
            const std::optional<size_t> first = work->claimPartToStart();
            if (work->partCount() == 1) {
                work->resolvePart(0);
                ready->store(true, std::memory_order_release);
                tell();
                return;
            }
            startLinkParts(work, pool, tell);
            // The page's own facts need no link: they may be applied now.
            ready->store(true, std::memory_order_release);
            tell();
            if (first)
                work->resolvePart(*first);
            tell();
        });
        return After::Pending;
    }();
    if (after == After::Tail)
        extractionTail(page);
}

void VaraZadorirHub::applyReadyExtractions()
{
    // An extraction applied from inside another (a page sent again answers synchronously) waits for
    // the outer loop, so that the order stays the arrival order.
    if (applyingExtractions)
        return;
    // A long walk's next turn is queued behind the events that came in during the last one: pages that
    // say they are ready meanwhile wait for it, rather than take turns ahead of those events.
    if (applyTurnPosted)
        return;
    applyingExtractions = true;
    size_t budget = kLinksPerTurn;
    while (const std::optional<size_t> at = nextPendingToApply()) {
        // Held here: whatever the steps below set off, the page and its parse stay alive.
        std::shared_ptr<PageExtraction> work = pendingExtractions[*at].work;
        const Record page = pendingExtractions[*at].page;
        std::shared_ptr<LinkWalk> walk = pendingExtractions[*at].walk;
        if (!walk) {
            const ExtractStep step = applyExtractionHead(page, *work, walk);
            const std::optional<size_t> still = pendingIndexOf(work);
            if (!still)
                break;
            if (step != ExtractStep::Walk) {
                PendingExtraction next = std::move(pendingExtractions[*still]);
                pendingExtractions.erase(pendingExtractions.begin() + qsizetype(*still));
                // The last reference goes with the queue entry, to be freed off this thread.
                work.reset();
                endPendingExtraction(std::move(next), step);
                continue;
            }
            pendingExtractions[*still].walk = walk;
        }
        const bool over = walkLinks(*walk, budget);
        walk.reset();
        releaseWalkedLinks(work);
        offerWaitingRecords();
        const std::optional<size_t> still = pendingIndexOf(work);
        if (!still)
            break;
        if (!over) {
            // Out of budget: the rest in a later turn, after the events that came in meanwhile. Else
            // the next part of the page is still being resolved and says so when it is done.
            if (budget == 0 && !applyTurnPosted) {
                applyTurnPosted = true;
                QMetaObject::invokeMethod(this, &VaraZadorirHub::continueApplying, Qt::QueuedConnection);
            }
            break;
        }
        PendingExtraction next = std::move(pendingExtractions[*still]);
        pendingExtractions.erase(pendingExtractions.begin() + qsizetype(*still));
        next.walk.reset();
        const ExtractStep step = applyExtractionEnd(page, *work);
        work.reset();
        endPendingExtraction(std::move(next), step);
    }
    applyingExtractions = false;
}

void VaraZadorirHub::releaseWalkedLinks(const std::shared_ptr<PageExtraction> &work)
{
    if (!extractionPool)
        return;
    // The links walked go, off this thread, and ahead of the pages waiting to be parsed: they are what
    // bounds the memory a huge page takes. The parts the walk now reaches are started.
    PageExtraction::LinkChunks walked = work->takeWalkedLinks();
    if (!walked.empty()) {
        auto gone = std::make_shared<PageExtraction::LinkChunks>(std::move(walked));
        extractionPool->start([gone] { PageExtraction::freeLinks(std::move(*gone)); }, kPartPriority);
    }
    QPointer<VaraZadorirHub> self(this);
    startLinkParts(work, extractionPool.get(), [self] {
        QMetaObject::invokeMethod(
            self.data(), [self] {
                if (self)
                    self->applyReadyExtractions();
            },
            Qt::QueuedConnection);
    });
}

void VaraZadorirHub::continueApplying()
{
    applyTurnPosted = false;
    applyReadyExtractions();
}

std::optional<size_t> VaraZadorirHub::nextPendingToApply() const
{
    // Only one walk at a time, so that a page's new records stay together in the list.
    for (size_t n = 0; n < pendingExtractions.size(); ++n)
        if (pendingExtractions[n].walk)
            return n;
    for (size_t n = 0; n < pendingExtractions.size(); ++n) {
        const PendingExtraction &pending = pendingExtractions[n];
        if (pending.ready->load(std::memory_order_acquire))
            return n;
        if (!pending.large)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<size_t> VaraZadorirHub::pendingIndexOf(const std::shared_ptr<PageExtraction> &work) const
{
    for (size_t n = 0; n < pendingExtractions.size(); ++n)
        if (pendingExtractions[n].work == work)
            return n;
    return std::nullopt;
}

void VaraZadorirHub::endPendingExtraction(PendingExtraction next, ExtractStep step)
{
    if (step == ExtractStep::Tail)
        extractionTail(next.page);
    // The parsed page and its links are many small blocks: freed on workers, off this thread, the
    // links of a large page in slices on several at once (the last to end frees the rest).
    if (extractionPool) {
        std::shared_ptr<PageExtraction> work = std::move(next.work);
        const size_t count = work->linkCount();
        const size_t slices = std::clamp<size_t>(count / kLinksPerFreeSlice, 1, kMaxParts);
        for (size_t slice = 1; slice < slices; ++slice) {
            extractionPool->start([work, begin = count * slice / slices, end = count * (slice + 1) / slices] {
                work->dropLinks(begin, end);
            }, kFreePriority);
        }
        extractionPool->start([work = std::move(work)]() mutable { work.reset(); }, kFreePriority);
    }
    if (step == ExtractStep::Resend)
        resendKeepingSlot(next);
    else if (next.finishArrived)
        threadHasFinished(next.page);
}

void VaraZadorirHub::resendKeepingSlot(const PendingExtraction &pending)
{
    const Record &page = pending.page;
    if (!pending.finishArrived) {
        // The first fetch's finish is still to come: it then only schedules.
        slotsReleasedEarly.append(page);
    } else if (pending.slotGivenBack) {
        slotsReleasedEarly.removeOne(page);
        ++numberOfThreadsDetached;
    }
    hsLog(2, QStringLiteral("sending another request for %1 after meta redirection").arg(page->getActualLinkUrl()));
    sendAsyncServerResponse(page);
}

void VaraZadorirHub::drainExtractions()
{
    if (pendingExtractions.empty())
        return;
    if (extractionPool)
        extractionPool->waitForDone();
    std::deque<PendingExtraction> all;
    all.swap(pendingExtractions);
    for (PendingExtraction &next : all) {
        next.work->resolveUnstartedParts();
        ExtractStep step;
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

VaraZadorirHub::ExtractStep VaraZadorirHub::applyExtraction(const Record &page, PageExtraction &extraction)
{
    std::shared_ptr<LinkWalk> walk;
    const ExtractStep step = applyExtractionHead(page, extraction, walk);
    if (step != ExtractStep::Walk)
        return step;
    size_t budget = std::numeric_limits<size_t>::max();
    walkLinks(*walk, budget);
    walk.reset();
    return applyExtractionEnd(page, extraction);
}

VaraZadorirHub::ExtractStep VaraZadorirHub::applyExtractionHead(const Record &page, PageExtraction &extraction,
                                                                std::shared_ptr<LinkWalk> &walk)
{
    const QString effective = extraction.input().effective;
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
            const std::optional<QString> &target = extraction.metaRefreshHref();
            const std::optional<StrictUrl> to = target ? makeNSURLFromString(*target, effective) : std::nullopt;
            // A target that makes no URL, or the page itself: parsing carries on.
            const bool toItself = !to || URLEncoding::encodedURLString(effective) == to->absoluteString();
            if (!toItself) {
                page->setStatus(QStringLiteral(""));
                page->clearData();
                page->setRedir(URLEncoding::decodedURLString(to->absoluteString()));
                page->incRedirectCount();
                if (page->getRedirectCount() > 10) {
                    page->setStatus(QStringLiteral("recurring redirect"));
                    return ExtractStep::Done;
                }
                // The page comes back through its new fetch.
                return ExtractStep::Resend;
            }
        }
        page->setHeadContainsNoFollow(parser->getHeadContainsNofollow());
        page->setHeadContainsNoIndex(parser->getHeadContainsNoindex());
    }

    // Page facts, canonical, page store and links.
    bool withLinks = false;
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
    if (controlState(CrawlControl::uniqueTitleButton) == 1 && weHaveThisTitleAlready(page))
        return ExtractStep::Tail;
    if (page->isErrorPage() && !checkErrorPages())
        withLinks = false;
    if (controlState(CrawlControl::uniqueTitleButton) == 1)
        addToLookup(page, page->getLinkPageTitle());
    if (!rechecking && shouldBeInSitemapCollection(page))
        storeInPageStore(page, extraction);
    if (page->getDistanceFromHome() < controlInteger(CrawlControl::levelsLimitField) &&
        getCount() < controlInteger(CrawlControl::linksLimitField)) {
        walk = beginLinkWalk(page, *parser, extraction, withLinks);
        return ExtractStep::Walk;
    }
    return applyExtractionEnd(page, extraction);
}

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
    if (!canonical.url) {
        page->setCanonical(std::nullopt);
        return;
    }
    const StrictUrl *const url = &*canonical.url;
    const QString &decoded = canonical.decoded;
    page->setCanonical(decoded);

    if (page->getDistanceFromHome() >= controlInteger(CrawlControl::levelsLimitField) ||
        getCount() >= controlInteger(CrawlControl::linksLimitField))
        return;
    const bool internal = compareHost(url->host(), domains);
    if (weHaveThisOneAlready(decoded, nullptr, internal))
        return;
    const QString text = QStringLiteral("canonical");
    const Record link = newLinkRecord(page, url->absoluteString(), internal, text, parser.getTitle());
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
    return actionWhenFinished == FinishSearch && controls && controls->selectedTag(CrawlControl::searchEntireSource) == 0;
}

void VaraZadorirHub::storeInPageStore(const Record &page, const PageExtraction &extraction)
{
    if (!seoManager)
        return;
    const QString effective = page->getActualLinkUrl();
    if (actionWhenFinished != FinishSearch) {
        if (!pathExtensionHasPdf(effective)) {
            const bool redirectKnown =
                !page->getRedir().isEmpty() && weHaveThisOneAlready(page->getRedir(), page, true) != nullptr;
            if (!redirectKnown)
                seoManager->add(page);
            if (defaults->boolForKey(QStringLiteral("showPiecharts")))
                seoManager->updateScanningRadarChart();
        }
    } else {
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
    const Record link = VaraZadorirUrl::initWithOwner(this);
    link->setIsInternal(internal);
    link->setLinkUrl(decoded ? *decoded : URLEncoding::decodedURLString(absolute),
                     controlState(CrawlControl::qsButton) == 1);
    link->setLinkText(linkText);
    link->addOnPageUrl(page->getActualLinkUrl());
    link->addOnPageName(pageTitle);
    link->addOnPageLinkText(linkText);
    link->setDistanceFromHome(page->getDistanceFromHome() + 1);

    // A link that matches more than one rule is marked by each and counted done once.
    bool done = false;
    if (string(absolute, checkBlacklistArray)) {
        link->setStatus(hsHalvorn(QStringLiteral("Not checked")));
        link->setIsBlacklisted(true);
        done = true;
    }
    if (controlState(CrawlControl::blacklistByRobotsTxtCheckBox) == 1) {
        if (robotsDisallows(absolute)) {
            link->setStatus(hsHalvorn(QStringLiteral("Disallowed by robots.txt")));
            link->setIsBlacklisted(true);
            done = true;
        }
    } else if (absolute.startsWith(u"ftp:", Qt::CaseInsensitive)) {
        link->setStatus(hsHalvorn(QStringLiteral("Not checked")));
        done = true;
    }
    // A web page must not learn, through the crawl, which local files exist.
    if (!done && absolute.startsWith(u"file:", Qt::CaseInsensitive) && !readsLocalFiles()) {
        link->setStatus(hsHalvorn(QStringLiteral("Not checked")));
        done = true;
    }
    if (done)
        incNumberDone(link);
    return link;
}

// A page's link walk, kept from one turn of the event loop to the next.
struct VaraZadorirHub::LinkWalk {
    Record page;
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
    KnownLinkRules rules;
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
    ~LinkWalk()
    {
        if (!idsHeld)
            return;
        OccurrenceTextPool::pageUrls().release(urlId);
        OccurrenceTextPool::pageNames().release(nameId);
    }
};

std::shared_ptr<VaraZadorirHub::LinkWalk> VaraZadorirHub::beginLinkWalk(const Record &page, HlvnParser &parser,
                                                                         PageExtraction &extraction, bool withLinks)
{
    auto walk = std::make_shared<LinkWalk>();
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
    walk->rules = knownLinkRules();
    if (!walk->effective.isEmpty()) {
        walk->urlId = OccurrenceTextPool::pageUrls().intern(walk->effective);
        walk->nameId =
            OccurrenceTextPool::pageNames().intern(walk->pageName ? *walk->pageName : QStringLiteral("untitled"));
        walk->idsHeld = true;
    }
    return walk;
}

bool VaraZadorirHub::walkLinks(LinkWalk &walk, size_t &budget)
{
    const Record &page = walk.page;
    PageExtraction &extraction = *walk.extraction;
    const QString &effective = walk.effective;
    const std::optional<QString> &pageName = walk.pageName;
    const bool log2 = walk.log2;
    const bool log3 = walk.log3;
    const KnownLinkRules &rules = walk.rules;

    // The page's list; a new record lists itself through addLink, which may move the table's entries
    // (and a walk may span several turns of the event loop), so it is looked up again as needed.
    PackedIdList *pageList = nullptr;
    const auto listOnPage = [&](const Record &record) {
        if (!byPageDictionary) {
            byPageDictionary.emplace();
            byPageRecords.clear();
            pageList = nullptr;
        }
        const quint32 serial = byPageSerial(record);
        if (!pageList)
            pageList = &(*byPageDictionary)[effective];
        pageList->append(serial);
    };
    // A plain-text start adds domains as it goes, so it compares every time.
    const auto isInternalHost = [&](const QString &host) {
        if (walk.plainTextStart)
            return compareHost(host, domains, rules.subdomains);
        for (const LinkWalk::HostAnswer &answer : walk.hostAnswers) {
            if (answer.host.constData() == host.constData() || answer.host == host)
                return answer.internal;
        }
        const bool internal = compareHost(host, domains, rules.subdomains);
        if (walk.hostAnswers.size() < 16)
            walk.hostAnswers.push_back({host, internal});
        return internal;
    };

    const auto noteInsecure = [&](int type, const QString &absolute) {
        qsizetype &index = walk.entryIndex[type];
        if (index < 0) {
            QVariantMap entry;
            entry.insert(QStringLiteral("type"), type);
            entry.insert(QStringLiteral("url"), effective);
            entry.insert(QStringLiteral("array"), QStringList{absolute});
            insecureList.append(entry);
            index = insecureList.size() - 1;
            return;
        }
        QVariantMap &entry = insecureList[index];
        QStringList list = entry.value(QStringLiteral("array")).toStringList();
        list << absolute;
        entry.insert(QStringLiteral("array"), list);
    };

    // The occurrences added in this turn take their users of the page's URL and title ids at once.
    // The records' own link texts move between pooled texts in bulk too, off the pool's lock that the
    // threads resolving pages take.
    struct HeldIds {
        LinkWalk &walk;
        quint32 added = 0;
        std::vector<OccurrenceTextPool::Exchange> exchanges;
        ~HeldIds()
        {
            OccurrenceTextPool::linkTexts().exchangeMany(exchanges.data(), exchanges.size());
            if (added == 0)
                return;
            OccurrenceTextPool::pageUrls().retain(walk.urlId, added);
            OccurrenceTextPool::pageNames().retain(walk.nameId, added);
        }
    } held{walk, 0, {}};

    const size_t ready = walk.withLinks ? extraction.readyLinkCount() : 0;
    while (walk.withLinks) {
        const size_t next = extraction.nextLinkIndex();
        if (next < extraction.linkCount() && (next >= ready || budget == 0))
            return false;
        // Asked before every link after the first, and once more at the end.
        if (log3 && next > 0)
            hsLog(3, QStringLiteral("getting next href"));
        if (next >= extraction.linkCount()) {
            walk.withLinks = false;
            break;
        }
        const PageExtraction::Link *const link = extraction.nextLink();
        --budget;
        const QString &text = link->text;
        const QString &linkText = link->linkText;
        if (log2)
            hsLog(2, QStringLiteral("starting loop with %1").arg(text));
        const bool missing = link->missing;
        if (missing && !walk.hashIsBad)
            continue;

        if (link->resolution != PageExtraction::Resolution::Direct) {
            hsLog(2, QStringLiteral("unusual characters in the url, trying IDNA encoding"));
            if (link->resolution == PageExtraction::Resolution::Failed) {
                hsLog(1, QStringLiteral("Corvexa can not make a valid url from\n%1").arg(text));
                continue;
            }
            if (log2)
                hsLog(2, QStringLiteral("Have translated unicode to: %1").arg(link->translated));
        }

        if (missing) {
            const Record record = VaraZadorirUrl::initWithOwner(this);
            record->setLinkText(linkText);
            record->addOnPageUrl(effective);
            record->addOnPageName(pageName);
            record->addOnPageLinkText(linkText);
            record->setDistanceFromHome(page->getDistanceFromHome() + 1);
            record->setStatus(hsHalvorn(QStringLiteral("missing link url")));
            record->setIsInternal(true);
            record->setLinkUrl(text == u"#" ? QStringLiteral("#") : QStringLiteral("empty quotes"), false);
            incNumberDone(record);
            add(record);
            pageList = nullptr;
            continue;
        }

        if (log2 && !link->toleratedFrom.isEmpty())
            hsLog(2, QStringLiteral("we're being tolerant - %1 is now %2").arg(link->toleratedFrom, link->absolute));
        const StrictUrl &url = *link->url;
        bool internal = isInternalHost(link->host);
        const QString &absolute = link->absolute;
        if (shouldBeIgnored(absolute))
            continue;

        if (const Record known = knownRecordForKey(link->key, link->decoded, nullptr, internal, rules)) {
            if (!walk.limitOccurrences || known->getOnpagecount() <= walk.occurrencesLimit) {
                if (walk.idsHeld) {
                    // The link's text was pooled off this thread, and the occurrence takes over
                    // that user; a text not pooled there is pooled here.
                    const bool pooled = link->holdsLinkTextId;
                    const quint32 textId =
                        pooled ? link->linkTextId : OccurrenceTextPool::linkTexts().intern(linkText, link->linkTextHash);
                    if (known->addOccurrenceInterned(walk.urlId, walk.nameId, textId, linkText, link->nofollow,
                                                     &held.exchanges)) {
                        ++held.added;
                        if (pooled)
                            extraction.handOverLinkTextId();
                    } else if (!pooled) {
                        OccurrenceTextPool::linkTexts().release(textId);
                    }
                    listOnPage(known);
                } else {
                    known->addOnPageUrl(effective);
                    known->addOnPageName(pageName);
                    known->addOnPageLinkText(linkText);
                    known->addNofollow(link->nofollow);
                    known->setLinkText(linkText);
                }
                if (log2)
                    hsLog(2, QStringLiteral("finished setting (a)"));
                if (known->getIsImage())
                    page->addLinkedImage(known);
            }
            continue;
        }

        if (walk.plainTextStart) {
            const QString &host = link->host;
            hsLog(1, QStringLiteral("adding %1 to domains list").arg(host));
            if (!host.isEmpty())
                domains.append(host);
            addSiteOrigin(QUrl(link->absolute));
            internal = true;
        }
        if (link->mailtoEtc)
            continue;
        if (!internal && walk.sitemapOnly != 0)
            continue;
        if (absolute.isEmpty())
            continue;

        const Record record = newLinkRecord(page, absolute, internal, linkText, pageName, &link->decoded);
        pageList = nullptr;
        if (scanningHttpsSite) {
            if ((record->getIsImage() || linkText.contains(QStringLiteral("[linked file]"))) && url.scheme() == u"http") {
                page->setHasMixedContent(true);
                if (seoManager)
                    seoManager->incMixedContent();
                hsLogAlways(QStringLiteral("setting mixed content - %1 appears on %2").arg(absolute, effective));
                noteInsecure(1, absolute);
            }
            if (internal && isLinkHttpOnHttpsSite(absolute, effective) && walk.httpIsExternal)
                noteInsecure(0, absolute);
        }
        if (record->getIsImage())
            page->addLinkedImage(record);
        record->addNofollow(link->nofollow);
        if (log3)
            hsLog(3, QStringLiteral("finished setting (b) adding"));
        add(record);
    }
    // The page's list is whole: the room kept for its growth goes back.
    if (byPageDictionary) {
        const auto list = byPageDictionary->find(effective);
        if (list != byPageDictionary->end())
            list->squeeze();
    }
    return true;
}
