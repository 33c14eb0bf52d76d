#include "WebThumbRequestInterceptor.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

struct Decision {
    const char *url;
    bool refused;
};

TEST(WebThumbRequestInterceptor, isRequestImageDecidesByUrlText)
{
    const Decision table[] = {
        // Images, flash: by the end of the whole URL, in any letter case.
        {"http://site.test/img/PHOTO.PNG", true},
        {"http://site.test/a.jpeg", true},
        {"http://site.test/movie.flv", true},
        // ...but only at the very end: a query after the name lets it through the later tests.
        {"http://site.test/a.png?v=2", false},
        // Fonts, vector images, subtitles: by the beginning of the extension.
        {"http://site.test/fonts/x.woff2", true},
        {"http://site.test/fonts/x.ttf?v=1", true},
        {"http://site.test/i/icon.svg#frag", true},
        {"http://site.test/sub/en.vtt", true},
        // Documents, styles and scripts.
        {"http://site.test/app.js?ver=3.1", false},
        {"http://site.test/data.json", false},
        {"http://site.test/style.css", false},
        {"http://site.test/page.php?id=1", false},
        {"http://site.test/lib.min.js?x", false},
        // A bare host name ending in ".com" has that extension.
        {"https://www.example.com", false},
        // No extension.
        {"http://site.test/api/items", false},
        {"http://site.test/dir/", false},
        // Anything else passes unless it names a blocked host or a logo image.
        {"http://site.test/video/clip.mp4", false},
        {"http://www.googletagmanager.com/gtm.x?id=1", true},
        {"http://site.test/media/logo_image.webp", true},
        {"https://accounts.google.com/o/x.y", true},
        // The allow tests come first: a script from a blocked host is still fetched.
        {"https://www.googletagmanager.com/gtm.js?id=1", false},
    };
    for (const Decision &row : table)
        EXPECT_EQ(WebThumbRequestInterceptor::isRequestImage(QString::fromLatin1(row.url)), row.refused) << row.url;
}

TEST(WebThumbRequestInterceptor, pathExtensionTakesTheLastComponent)
{
    const struct {
        const char *path;
        const char *extension;
    } table[] = {
        {"http://h/a/b.js?v=1", "js?v=1"},
        {"http://www.example.com", "com"},
        {"http://h/dir.d/", "d"},
        {"http://h/dir.d/file", ""},
        {"http://h/a.tar.gz", "gz"},
        {"", ""},
    };
    for (const auto &row : table)
        EXPECT_EQ(WebThumbRequestInterceptor::pathExtension(QString::fromLatin1(row.path)),
                  QString::fromLatin1(row.extension))
            << row.path;
}

} // namespace
