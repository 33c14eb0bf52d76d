/*
 * Turns one page's bytes into resolved links and hands them out in order. parse fills the packed
 * link list, base and canonical address; planParts cuts the list into ranges; resolvePart fills
 * chunks of Link for one range and flags it done; the walking thread asks readyLinkCount how far
 * it may go and calls nextLink. The walk's position flows back through walkAt, which limits how
 * far ahead claimPartToStart lets threads work. Each Link may hold a user of a pooled text, which
 * must be either handed over or released once.
 */
#include "PageExtraction.h"

#include <algorithm>
#include <utility>

#include "HlvnParser.h"
#include "OccurrenceTextPool.h"
#include "URLEncoding.h"
#include "VaraZadorirHub.h"
#include "VaraZadorirUrl.h"

namespace {

// The first part of a large page: resolved in well under a millisecond.
constexpr size_t kFirstPartLinks = 128;
// Resolved links are kept and let go in chunks of this many.
constexpr size_t kChunkLinks = 1024;

std::optional<StrictUrl> resolveAgainst(const QString &link, const std::optional<StrictUrl> &base)
{
    return StrictUrl::parse(link, base);
}

// Whether the text holds "/../"; a plain loop, as most addresses are short and have none.
bool climbsADirectory(const QString &text)
{
    const char16_t *const d = reinterpret_cast<const char16_t *>(text.constData());
    // The bound leaves room for all four characters, so a text shorter than that never enters the
    // loop.
    for (qsizetype i = 0, n = text.size(); i + 3 < n; ++i)
        if (d[i] == u'/' && d[i + 1] == u'.' && d[i + 2] == u'.' && d[i + 3] == u'/')
            return true;
    return false;
}

} // namespace

PageExtraction::PageExtraction(Input value)
    : in(std::move(value))
{
}

// Ids can still be held in two places: chunks the walk has not passed, and passed chunks nobody
// took. No thread may still be resolving here.
PageExtraction::~PageExtraction()
{
    releaseLinkTexts(0, linkCount());
    freeLinks(std::move(walked));
}

PageExtraction::Link *PageExtraction::madeChunk(size_t chunk)
{
    // Parts resolved at once meet in a chunk at most at their ends; once made, a chunk is not
    // resized until the walk has passed it.
    std::lock_guard<std::mutex> lock(chunkLock);
    // The last chunk is cut to what remains: with 2500 links, chunk 2 gets 2500 - 2048 = 452.
    // Threads sharing a chunk then write different elements, so filling it needs no lock.
    if (chunks[chunk].empty())
        chunks[chunk].resize(std::min(kChunkLinks, linkCount() - chunk * kChunkLinks));
    return chunks[chunk].data();
}

// Null when the chunk was never made or has already moved to walked; n must be below linkCount.
PageExtraction::Link *PageExtraction::existingLink(size_t n)
{
    std::vector<Link> &chunk = chunks[n / kChunkLinks];
    return chunk.empty() ? nullptr : &chunk[n % kChunkLinks];
}

void PageExtraction::releaseLinkTexts(size_t begin, size_t end)
{
    std::vector<quint32> held;
    for (size_t n = begin; n < end; ++n) {
        Link *const link = existingLink(n);
        if (link && link->holdsLinkTextId) {
            held.push_back(link->linkTextId);
            // Clearing the flag keeps a second pass over the same link, such as the destructor's
            // after dropLinks, from releasing the id twice.
            link->holdsLinkTextId = false;
        }
    }
    OccurrenceTextPool::linkTexts().releaseMany(held.data(), held.size());
}

void PageExtraction::dropLinks(size_t begin, size_t end)
{
    end = std::min(end, linkCount());
    // Has to come before the links are overwritten, as a blank Link no longer knows which id it
    // held.
    releaseLinkTexts(begin, end);
    for (size_t n = begin; n < end; ++n) {
        if (Link *const link = existingLink(n))
            *link = Link();
    }
}

// Leaves walked empty. The held text ids go with the chunks, so the taker must pass them to
// freeLinks for the pool to get them back.
PageExtraction::LinkChunks PageExtraction::takeWalkedLinks()
{
    return std::move(walked);
}

// Works on its argument alone, which is why it can run beside the walk. The flags need no clearing
// because the chunks die with this call.
void PageExtraction::freeLinks(LinkChunks gone)
{
    std::vector<quint32> held;
    for (const std::vector<Link> &chunk : gone) {
        for (const Link &link : chunk) {
            if (link.holdsLinkTextId)
                held.push_back(link.linkTextId);
        }
    }
    OccurrenceTextPool::linkTexts().releaseMany(held.data(), held.size());
}

// The last link is still in its chunk here: after link 1023 is handed out the cursor is 1024, but
// chunk 0 moves to walked only on the next nextLink call.
void PageExtraction::handOverLinkTextId()
{
    if (cursor == 0)
        return;
    if (Link *const link = existingLink(cursor - 1))
        link->holdsLinkTextId = false;
}

void PageExtraction::setParser(std::unique_ptr<HlvnParser> value)
{
    parsed = std::move(value);
}

std::unique_ptr<HlvnParser> PageExtraction::takeParser()
{
    return std::move(parsed);
}

// The caller keeps below readyLinkCount; only there are the links resolved and published. A
// returned pointer survives its chunk's move to walked, since moving a vector keeps its buffer,
// and ends when the chunk is freed. The final chunk stays in chunks for dropLinks or the
// destructor.
const PageExtraction::Link *PageExtraction::nextLink()
{
    if (cursor >= linkCount())
        return nullptr;
    // Into a new chunk: the one before is walked and may go.
    if (cursor % kChunkLinks == 0 && cursor > 0 && !chunks[cursor / kChunkLinks - 1].empty())
        walked.push_back(std::exchange(chunks[cursor / kChunkLinks - 1], {}));
    const Link *const link = existingLink(cursor);
    ++cursor;
    // Relaxed is enough, as claimPartToStart needs just the number and reads no link data through
    // it.
    walkAt.store(cursor, std::memory_order_relaxed);
    return link;
}

StrictUrl PageExtraction::upADirectory(const StrictUrl &url, bool tolerate, QString *from)
{
    const QString text = url.absoluteString();
    const qsizetype up = text.indexOf(u"/../");
    if (up < 0)
        return url;
    const std::optional<StrictUrl> base = StrictUrl::parse(text.left(up + 1));
    if (!base)
        return url;
    const std::optional<StrictUrl> resolved = StrictUrl::parse(text.mid(up + 1), base);
    if (!resolved)
        return url;
    const QString resolvedText = resolved->absoluteString();
    if (!resolvedText.contains(u"/../") || !tolerate)
        return *resolved;
    const std::optional<StrictUrl> tolerated = StrictUrl::parse(QString(resolvedText).remove(u"../"_qs));
    if (!tolerated)
        return url;
    if (from)
        *from = text;
    return *tolerated;
}

void PageExtraction::run()
{
    parse();
    // A single part spans the whole page, and this thread resolves it.
    planParts(1);
    resolveUnstartedParts();
}

// Must finish before any thread claims or resolves a part, since it rewrites the plan without a
// lock. For 10000 links and a count of 4 the share is 2500: small parts of 128, 256, 512, 1024 and
// 2048 end at 3968, and the remaining 6032 links make four parts of 1508, nine parts in all. The
// count is therefore a guide, not the number of parts made.
void PageExtraction::planParts(size_t count)
{
    count = std::max<size_t>(count, 1);
    const size_t total = linkCount();
    const size_t share = (total + count - 1) / count;
    partEnds.clear();
    size_t at = 0;
    if (count > 1) {
        for (size_t size = kFirstPartLinks; size < share && total - at > share; size *= 2) {
            at += size;
            partEnds.push_back(at);
        }
    }
    const size_t each = std::max<size_t>((total - at + count - 1) / count, 1);
    // Runs at least once, so a page without links still gets one empty part and partEnds is never
    // empty.
    do {
        at = std::min(total, at + each);
        partEnds.push_back(at);
    } while (at < total);
    parts = partEnds.size();
    partDone = std::make_unique<std::atomic<bool>[]>(parts);
    for (size_t part = 0; part < parts; ++part)
        partDone[part].store(false, std::memory_order_relaxed);
    partsSeenDone = 0;
    nextPartToStart.store(0, std::memory_order_relaxed);
}

// No answer means either that every part is started or that the next one is out of reach for now;
// in the second case asking again after the walk has moved on can succeed.
std::optional<size_t> PageExtraction::claimPartToStart()
{
    size_t part = nextPartToStart.load(std::memory_order_relaxed);
    for (;;) {
        if (part >= parts)
            return std::nullopt;
        if (part > 0) {
            // The part the walk is in: the first whose end lies beyond the walk's cursor.
            const size_t at = walkAt.load(std::memory_order_relaxed);
            // A cursor equal to a part's end belongs to the next part: with ends 128, 384 and 896,
            // position 128 gives part 1, so parts up to 9 may start.
            const size_t walking = size_t(std::upper_bound(partEnds.begin(), partEnds.end(), at) - partEnds.begin());
            if (part > walking + kPartsAhead)
                return std::nullopt;
        }
        // When another thread got in first, the failed exchange loads the current number into
        // part, and the loop tests that one afresh.
        if (nextPartToStart.compare_exchange_weak(part, part + 1, std::memory_order_relaxed))
            return part;
    }
}

void PageExtraction::resolveUnstartedParts()
{
    // Moving the counter to the end in one step claims all the remaining parts, so a later
    // claimPartToStart finds none.
    for (size_t part = nextPartToStart.exchange(parts, std::memory_order_relaxed); part < parts; ++part)
        resolvePart(part);
}

void PageExtraction::resolvePart(size_t part)
{
    if (part >= parts)
        return;
    resolve(part == 0 ? 0 : partEnds[part - 1], partEnds[part]);
    // Publishes the part's links to the walking thread.
    partDone[part].store(true, std::memory_order_release);
}

// Counts only the unbroken run of finished parts: with parts 0 and 2 done and 1 in progress, the
// answer is the end of part 0. The acquire pairs with the release in resolvePart, making the
// links' contents visible. partsSeenDone is a plain member, hence the single reading thread.
size_t PageExtraction::readyLinkCount()
{
    while (partsSeenDone < parts && partDone[partsSeenDone].load(std::memory_order_acquire))
        ++partsSeenDone;
    return partsSeenDone == 0 ? 0 : partEnds[partsSeenDone - 1];
}

void PageExtraction::parse()
{
    if (!in.pdf)
        parsed = HlvnParser::initWithData(in.data, true, in.checkNoIndex, in.images, in.encoding, in.plainText);
    // Needs the raw bytes, so it must stay ahead of the line that lets them go.
    if (!in.sourceTerms.isEmpty())
        sourceFound = VaraZadorirUrl::bodyContainsOneOfTheseTerms(in.data, in.sourceTerms);
    // The parser keeps its own copy of what it needs.
    in.data = QByteArray();
    // Without a parser there are no links, and the base and canonical address stay unset.
    if (!parsed)
        return;
    HlvnParser &parser = *parsed;
    if (!in.pdf && parser.isMetaRefresh())
        metaHref = parser.getNextHref();
    if (in.xmlMode)
        parser.setXMLMode();

    // Base address: the page's own unless it names one that makes a URL.
    if (const std::optional<QString> baseHref = parser.getBaseHref()) {
        // Tried as written first, then encoded, then percent-escaped, each later form only when
        // the one before made no URL. The page's own address is the last resort, so baseUrl is set
        // from here on.
        baseUrl = resolveAgainst(*baseHref, in.pageUrl);
        if (!baseUrl)
            baseUrl = resolveAgainst(URLEncoding::encodedURLString(*baseHref),
                              StrictUrl::parse(URLEncoding::encodedURLString(in.effective)));
        if (!baseUrl)
            baseUrl = resolveAgainst(StrictUrl::addingPercentEscapes(*baseHref),
                              StrictUrl::parse(URLEncoding::encodedURLString(in.effective)));
    }
    if (!baseUrl)
        baseUrl = in.pageUrl;
    canonicalLink = resolveCanonical(parser.getCanonical(), in.effective);
    baseText = baseUrl->absoluteString();

    // The parser's records are taken over rather than copied: a page of a million links would hold
    // both at once.
    if (std::optional<LinkRecordList> records = parser.takeLinkRecords()) {
        links = std::move(*records);
    } else {
        while (const std::optional<QString> href = parser.getNextHref())
            links.addLink(*href, parser.getLinkText(), parser.lastLinkWasNofollow());
    }
    // Nothing reads the page's bytes from now on: they need not wait for the walk.
    parser.dropPageBytes();
    // The outer vector gets its full length once, here, with empty chunks (2500 links make 3).
    // Resolving threads can then reach their own chunks without the outer vector ever moving.
    chunks.resize((linkCount() + kChunkLinks - 1) / kChunkLinks);
}

PageExtraction::Canonical PageExtraction::resolveCanonical(QString canonical, const QString &effective)
{
    Canonical out;
    if (canonical.isEmpty())
        return out;
    out.named = true;
    const std::optional<StrictUrl> plainBase = StrictUrl::parse(effective);
    const std::optional<StrictUrl> encodedBase = StrictUrl::parse(URLEncoding::encodedURLString(effective));
    // A canonical that is a bare scheme stands for the page's own directory. It is replaced by
    // "./", or by an empty reference when resolving "./" would leave those two characters at the
    // end of the address.
    if (canonical == u"http://" || canonical == u"https://") {
        std::optional<StrictUrl> here = resolveAgainst(QStringLiteral("./"), plainBase);
        if (!here)
            here = resolveAgainst(QStringLiteral("./"), encodedBase);
        canonical = here && here->absoluteString().endsWith(u"./") ? QString() : QStringLiteral("./");
    }
    std::optional<StrictUrl> url = resolveAgainst(canonical, plainBase);
    if (!url)
        url = resolveAgainst(URLEncoding::encodedURLString(canonical), encodedBase);
    if (!url)
        url = resolveAgainst(StrictUrl::addingPercentEscapes(canonical), encodedBase);
    // named is already true here, so a caller can tell an unusable canonical from an absent one.
    if (!url)
        return out;
    out.decoded = URLEncoding::decodedURLString(url->absoluteString());
    out.url = std::move(url);
    return out;
}

void PageExtraction::resolve(size_t begin, size_t end)
{
    // Links of a page mostly share a host: one string serves them all.
    QString lastHost;
    end = std::min(end, linkCount());
    size_t record = begin < end ? links.recordOfUrl(begin) : 0;
    Link *chunk = nullptr;
    for (size_t n = begin; n < end; ++n) {
        // A part may begin inside a chunk: starting at 896, links go into chunk 0 from index 896
        // on, and chunk 1 is fetched at link 1024.
        if (!chunk || n % kChunkLinks == 0)
            chunk = madeChunk(n / kChunkLinks);
        Link &link = chunk[n % kChunkLinks];
        record = links.recordOfUrl(n, record);
        link.text = links.url(n).toString();
        link.linkText = links.iteratorText(record);
        link.nofollow = links.nofollow(record);
        link.linkTextHash = OccurrenceTextPool::hashOf(link.linkText);
        QString &text = link.text;
        if (text == u"./")
            text = baseText;
        else if (text.size() > 2 && text.startsWith(u"./"))
            text = text.mid(2);
        // A missing link still runs through the resolution below, but it gets no url, key or
        // pooled text.
        link.missing = text == u"#" || text.isEmpty();

        std::optional<StrictUrl> url = resolveAgainst(text, baseUrl);
        link.resolution = Resolution::Direct;
        if (!url) {
            link.resolution = Resolution::Encoded;
            // Text with ":/" is taken for a whole address and encoded as one; anything else is
            // encoded as a path.
            url = resolveAgainst(text.contains(u":/") ? URLEncoding::encodedURLString(text) : URLEncoding::encodedPath(text),
                            baseUrl);
            if (!url) {
                link.resolution = Resolution::Escaped;
                url = resolveAgainst(StrictUrl::addingPercentEscapes(text), baseUrl);
            }
            if (url)
                link.translated = url->absoluteString();
            else
                link.resolution = Resolution::Failed;
        }
        if (url && !link.missing) {
            // Most addresses climb nothing: their text is made once.
            QString absolute = url->absoluteString();
            // The address text is taken before url is moved from, and made again only when
            // upADirectory may have changed it.
            if (climbsADirectory(absolute)) {
                link.url = upADirectory(*url, in.tolerateUpADirectory, &link.toleratedFrom);
                absolute = link.url->absoluteString();
            } else {
                link.url = std::move(url);
            }
            link.absolute = std::move(absolute);
            link.decoded = URLEncoding::decodedURLString(link.absolute);
            link.host = link.url->host();
            if (link.host == lastHost)
                link.host = lastHost;
            else
                lastHost = link.host;
            link.key = VaraZadorirHub::knownLinkKey(link.decoded);
            link.mailtoEtc = VaraZadorirHub::isMailtoEtc(text);
        }
    }
    // The texts of links that may be occurrences are pooled here, in batches so that the walking
    // thread never waits long for the pool.
    constexpr size_t kBatch = 128;
    const QString *texts[kBatch];
    quint32 hashes[kBatch];
    quint32 ids[kBatch];
    Link *owners[kBatch];
    size_t batched = 0;
    // Interns the batch under one call and marks each owner as holding a user of its id. 300
    // eligible links go in batches of 128, 128 and 44.
    const auto flush = [&] {
        OccurrenceTextPool::linkTexts().internMany(batched, texts, hashes, ids);
        for (size_t i = 0; i < batched; ++i) {
            owners[i]->linkTextId = ids[i];
            owners[i]->holdsLinkTextId = true;
        }
        batched = 0;
    };
    for (size_t n = begin; n < end; ++n) {
        // The first loop made every chunk in this range, so the link exists, and chunks are not
        // resized meanwhile, so the pointers collected below stay good until the flush.
        Link &link = *existingLink(n);
        // A link that already holds an id is passed over, as a second interning would add a user
        // that a single flag cannot give back.
        if (!link.url || link.missing || link.holdsLinkTextId)
            continue;
        texts[batched] = &link.linkText;
        hashes[batched] = link.linkTextHash;
        owners[batched] = &link;
        if (++batched == kBatch)
            flush();
    }
    if (batched > 0)
        flush();
}
