#pragma once

#include <QString>
#include <optional>

// The names of archived pages, shared by the three places that must agree on them: the crawl, which
// stores each page's body in one flat folder; the browsable copy, which turns each flat name into a path
// of folders; and the link rewriter, which points a page's links at those paths.
//
// A flat name is the page's path and query below the site's root with every "/" written "%2F"; the
// site's root page is "index.html". Every segment of a name is made safe first (safeSegment), so no
// name or path made here can leave its folder, whatever the URL held.
//
// Pure functions of their arguments; any thread.
class ArchiveName {
public:
    // What stands for a folder separator in a flat name.
    static inline const QString kSeparator = QStringLiteral("%2F");
    // Longest segment kept as it is, in UTF-8 bytes; longer ones are cut and marked with a digest.
    static constexpr int kSegmentLimit = 160;
    // Longest flat name, in UTF-8 bytes (a file name may hold 255).
    static constexpr int kNameLimit = 240;

    // The flat name of an absolute URL (http, https or file); none for a text that is no such URL even
    // once escaped. A port or user information does not change the name.
    static std::optional<QString> forUrl(const QString &url);
    // The flat name of a path and query below the root ("blog/", "a/b.php?x=1"; a leading "/" ignored).
    static QString forPath(const QString &pathAndQuery);
    // One segment as a file name that stays in its folder: "." and ".." spelt with escapes, control
    // characters and backslashes escaped, a literal "%2F" kept from reading as a separator, an overlong
    // segment shortened. Applying it twice changes nothing more.
    static QString safeSegment(const QString &segment);

    // The path of a flat name in the browsable copy, and how many folders deep it lies.
    struct Converted {
        QString path;
        int depth = 0;
    };
    static Converted convertedPath(const QString &flatName);
    // The rules that make a "/"-separated page path browsable: an index page for a folder or a name
    // without extension, ".php" pages renamed ".html", a query kept as part of the name ("?" -> "q",
    // "&" -> "a"). The path's segments must already be safe.
    static QString browsablePath(const QString &path);

    // The extension of a path's last "/"-separated component: the text after its last ".", query text
    // included; "" when that component has no ".".
    static QString extensionOf(const QString &path);
};
