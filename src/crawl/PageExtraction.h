#pragma once

#include "LinkRecordList.h"
#include "StrictUrl.h"
#include "TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class HlvnParser;

// The part of a page's link extraction that depends on the page's bytes alone: the parse, the page's
// base address and every link resolved against it. It touches no record and no controller, so it runs
// on a worker thread; the crawl controller then applies the result on the main thread. Everything
// here is handed over by value.
class PageExtraction {
public:
    struct Input {
        QByteArray data;
        bool checkNoIndex = false;
        bool images = false;
        HsStringEncoding encoding = 0;
        bool plainText = false;   // the parser reads a plain list of addresses
        bool xmlMode = false;     // the sitemap reader takes over after the meta refresh check
        bool pdf = false;         // the parser is made elsewhere and handed in
        StrictUrl pageUrl;        // the page's own well-formed address
        QString effective;        // its text
        bool tolerateUpADirectory = false;
        // Terms the page's own bytes are searched for (a crawl that searches the page source): the
        // record lets its body go before the extraction is applied.
        QStringList sourceTerms;
    };

    // How a link's address was made.
    enum class Resolution : quint8 { Direct, Encoded, Escaped, Failed };

    struct Link {
        QString text;        // the href as the walk reads it ("./" turned into the base, "./x" into "x")
        QString linkText;
        quint32 linkTextHash = 0;  // OccurrenceTextPool::hashOf(linkText), made off the main thread
        // linkText's id in OccurrenceTextPool::linkTexts(), interned off the main thread for a link
        // that may become an occurrence; the extraction holds a user of it until handed over.
        quint32 linkTextId = 0;
        bool holdsLinkTextId = false;
        bool nofollow = false;
        bool missing = false;  // "#" or empty
        Resolution resolution = Resolution::Failed;
        std::optional<StrictUrl> url;  // resolved, "/../" dealt with
        QString absolute;
        QString decoded;
        QString host;
        QString key;           // the known-link key of decoded, as far as the text alone makes it
        bool mailtoEtc = false;  // a mail, script, phone ... link or a template placeholder
        QString translated;     // the address as resolved, when it took escaping to make
        QString toleratedFrom;  // the address before "../" was dropped from it, when it was
    };

    explicit PageExtraction(Input in);
    ~PageExtraction();
    PageExtraction(const PageExtraction &) = delete;
    PageExtraction &operator=(const PageExtraction &) = delete;

    // Parses the bytes (unless a parser was handed in) and resolves the links. Any thread.
    void run();
    // The same in two steps, so that the links of a large page can be resolved in parts on several
    // threads at once: parse reads the links; resolve makes the addresses of links [begin, end).
    void parse();
    void resolve(size_t begin, size_t end);
    size_t linkCount() const { return links.urlCount(); }
    // After parse: the links are cut into about this many parts, each resolved by resolvePart on any
    // thread and marked done, so that the walk can start on the first parts of a large page while
    // the later ones are still being resolved. The parts are of equal size (the last may be
    // shorter), after a few small ones growing twofold when the page is large: the walk starts
    // soon after the parse, and it catches up with the threads resolving only little by little.
    void planParts(size_t parts);
    size_t partCount() const { return parts; }
    void resolvePart(size_t part);
    // Parts are resolved at most kPartsAhead ahead of the part the walk is in, so that a page of a
    // million links never holds all of them resolved at once: the next part to start while it is
    // within reach of the walk, each part answered once (any thread). Part 0 is answered first.
    // Eight parts ahead keep the resolving threads busy.
    static constexpr size_t kPartsAhead = 8;
    std::optional<size_t> claimPartToStart();
    // Resolves, on the calling thread, every part not started yet: for a walk that must go to the end
    // at once. No part may be in progress elsewhere.
    void resolveUnstartedParts();
    // How many links, from the first on, are resolved: as far as the walk may go without waiting.
    // Read by the walking thread only.
    size_t readyLinkCount();
    // The index of the link nextLink hands out next.
    size_t nextLinkIndex() const { return cursor; }
    // For a parser made by the caller (PDF): used instead of parsing the bytes.
    void setParser(std::unique_ptr<HlvnParser> value);

    const Input &input() const { return in; }
    HlvnParser *parser() const { return parsed.get(); }
    std::unique_ptr<HlvnParser> takeParser();
    // The href the meta refresh check read (the parser's first), when the page is a meta refresh.
    const std::optional<QString> &metaRefreshHref() const { return metaHref; }
    const std::optional<StrictUrl> &base() const { return baseUrl; }
    // The source terms the page's bytes hold, in their order; none when they hold none. Made with
    // the parse.
    const std::optional<QStringList> &sourceTermsFound() const { return sourceFound; }
    // A page's canonical address resolved against the page's own: named says whether the page names
    // one; url is none when it makes no address. Worked out with the parse, off the main thread.
    struct Canonical {
        bool named = false;
        std::optional<StrictUrl> url;
        QString decoded;
    };
    const Canonical &canonical() const { return canonicalLink; }
    static Canonical resolveCanonical(QString canonical, const QString &effective);
    // The links after the meta refresh check's href, in the parser's order; nextLink walks them once.
    const Link *nextLink();
    // The user of the pooled link text id the last link from nextLink holds goes to the caller
    // (an occurrence keeps it); the extraction no longer releases it.
    void handOverLinkTextId();
    // Frees what the links [begin, end) hold, on any thread: a large page's links are freed in
    // slices on several threads at once. The slices must not overlap, and the walk must be done.
    void dropLinks(size_t begin, size_t end);
    // Resolved links are kept in chunks; the chunks the walk has passed are handed to the walking
    // thread, to be freed (freeLinks) on any thread while the walk goes on.
    using LinkChunks = std::vector<std::vector<Link>>;
    LinkChunks takeWalkedLinks();
    static void freeLinks(LinkChunks chunks);

    // "/../" in a resolved address: resolved once more from the directory before it; with tolerate,
    // a "../" that still climbs above the root is dropped (from receives the address before).
    static StrictUrl upADirectory(const StrictUrl &url, bool tolerate, QString *from = nullptr);

private:
    // The first link of the chunk, made on first use (any thread resolving).
    Link *madeChunk(size_t chunk);
    Link *existingLink(size_t n);
    // Gives back the pooled link texts the links [begin, end) still hold.
    void releaseLinkTexts(size_t begin, size_t end);

    Input in;
    std::unique_ptr<HlvnParser> parsed;
    std::optional<QString> metaHref;
    std::optional<StrictUrl> baseUrl;
    std::optional<QStringList> sourceFound;
    Canonical canonicalLink;
    QString baseText;
    // The links as the parser answered them, packed until resolved: the parser's own records when
    // it hands them over, else read through its link iterator.
    LinkRecordList links;
    LinkChunks chunks;  // chunk c holds links [c * kChunkLinks, (c + 1) * kChunkLinks); empty until made
    std::mutex chunkLock;  // making a chunk
    LinkChunks walked;
    size_t cursor = 0;
    std::atomic<size_t> walkAt{0};  // the cursor, for claimPartToStart
    std::atomic<size_t> nextPartToStart{0};
    size_t parts = 0;
    std::vector<size_t> partEnds;  // one past the last link of each part
    std::unique_ptr<std::atomic<bool>[]> partDone;
    size_t partsSeenDone = 0;
};
