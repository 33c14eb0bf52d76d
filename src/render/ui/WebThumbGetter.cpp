#include "WebThumbGetter.h"

#include "Log.h"
#include "RenderedPageBodies.h"
#include "UserDefaults.h"
#include "VaraZadorirUrl.h"
#include "WebThumbPage.h"
#include "WebThumbProfile.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QNetworkRequest>
#include <QTimer>
#include <QVariant>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>

namespace {

double settleDelay = 5.0;

// Header lines the engine writes itself; a Host line makes it refuse the load outright.
bool engineOwnsHeader(const QByteArray &name)
{
    return name.compare("Host", Qt::CaseInsensitive) == 0 || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
}

int toMilliseconds(double seconds)
{
    return static_cast<int>(std::clamp(seconds * 1000.0, 0.0, 2147483647.0));
}

// A call on a later pass of the event loop ("posted, not waiting").
void post(std::function<void()> call)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

// The document's markup as the record gets it: UTF-8 bytes, so a charset the page declares is made to
// say UTF-8, as a browser's "save page" does. Otherwise whoever reads the body would take the page's
// own word (say ISO-8859-1) over the bytes. The live document is left alone: a copy is changed.
QString serialiseAsUtf8Script()
{
    return QStringLiteral(
        "(function () {"
        "  var root = document.documentElement;"
        "  if (!root) return '';"
        "  var copy = root.cloneNode(true);"
        "  var metas = copy.getElementsByTagName('meta');"
        "  for (var i = 0; i < metas.length; ++i) {"
        "    var meta = metas[i];"
        "    if (meta.hasAttribute('charset')) meta.setAttribute('charset', 'utf-8');"
        "    var equiv = meta.getAttribute('http-equiv');"
        "    if (equiv && equiv.toLowerCase() === 'content-type')"
        "      meta.setAttribute('content', 'text/html; charset=utf-8');"
        "  }"
        "  return copy.outerHTML;"
        "})()");
}

} // namespace

double WebThumbGetter::settleDelaySeconds()
{
    return settleDelay;
}

void WebThumbGetter::setSettleDelaySeconds(double seconds)
{
    settleDelay = seconds;
}

WebThumbGetter::WebThumbGetter(Passkey, const Owner &owner)
    : owner(owner)
{
}

WebThumbGetter::~WebThumbGetter()
{
    if (webview)
        webview->deleteLater();
    RenderedPageBodies::forget(owner.get(), this);
}

std::shared_ptr<WebThumbGetter> WebThumbGetter::initWithRequest(const QNetworkRequest &request, const Owner &owner)
{
    auto renderer = std::make_shared<WebThumbGetter>(Passkey(), owner);
    renderer->start(request);
    return renderer;
}

void WebThumbGetter::installAsRecordRenderer()
{
    VaraZadorirUrl::setWTGHooks({
        [](const QNetworkRequest &request, const VaraZadorirUrl::Ptr &owner) { return initWithRequest(request, owner); },
        [](WebThumbGetter &renderer, const VaraZadorirUrl::Ptr &owner) { renderer.stopLoading(owner); },
    });
}

void WebThumbGetter::start(const QNetworkRequest &request)
{
    hsLog(3, QStringLiteral("web thumb getter initing from request %1").arg(request.url().toString()));
    thisUrl = request.url().toString(QUrl::FullyEncoded);
    if (request.transferTimeout() > 0)
        timeoutSeconds = request.transferTimeout() / 1000.0;

    webview = new QWebEngineView();
    webview->setAttribute(Qt::WA_DontShowOnScreen);
    webview->resize(viewWidth, viewHeight);
    page = new WebThumbPage(WebThumbProfile::shared(), webview);
    webview->setPage(page);
    connect(page, &QWebEnginePage::loadingChanged, this, &WebThumbGetter::loadingChanged);
    connect(page, &QWebEnginePage::authenticationRequired, this, [this](const QUrl &, QAuthenticator *authenticator) {
        // Left unanswered: credentials never go through the renderer, and the page ends by the time-out.
        // A null authenticator is the engine's "cancel"; one merely left alone is sent, empty, again and again.
        hsLog(1, QStringLiteral("*** web thumb getter received authentication challenge"));
        challengeUnanswered = true;
        *authenticator = QAuthenticator();
    });
    webview->show();

    // Always a GET without a body: a login form is posted by the crawl's own request, never again here.
    QWebEngineHttpRequest load(request.url());
    for (const QByteArray &name : request.rawHeaderList()) {
        if (!engineOwnsHeader(name))
            load.setHeader(name, request.rawHeader(name));
    }
    page->load(load);

    QTimer::singleShot(toMilliseconds(timeoutSeconds), QCoreApplication::instance(),
                       [self = shared_from_this()] { self->haveWeTimedOut(); });
}

void WebThumbGetter::loadingChanged(const QWebEngineLoadingInfo &info)
{
    if (stopped)
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        ++_webViewLoads;
        // Every load of the main document after the first is a script or a meta refresh moving it.
        if (++loadsStarted > 1 && owner)
            owner->WTGWillPerformRedirectToURL(info.url());
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        hsLog(3, QStringLiteral("didFinishLoadForFrame"));
        armSettleTimer();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // A page the server sent with an error status (a 404 page, say) is a document like any other:
        // the engine calls its load failed, yet it is shown and its scripts run.
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && !info.isErrorPage()) {
            hsLog(3, QStringLiteral("didFinishLoadForFrame"));
            armSettleTimer();
            break;
        }
        --_webViewLoads;
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        --_webViewLoads;
        break;
    }
}

void WebThumbGetter::armSettleTimer()
{
    QTimer::singleShot(toMilliseconds(settleDelay), QCoreApplication::instance(),
                       [self = shared_from_this()] { self->webViewActuallyFinished(); });
}

void WebThumbGetter::webViewActuallyFinished()
{
    if (stopped)
        return;
    --_webViewLoads;
    if (_webViewLoads > 0)
        return;
    if (!page || page->isLoading() || hasResponded || answerPending || challengeUnanswered)
        return;
    answerPending = true;
    takeMarkup(-1, [weak = weak_from_this()](const QString &markup) {
        const auto self = weak.lock();
        if (!self)
            return;
        self->answerPending = false;
        // A load that began while the markup was read gets a settle timer of its own.
        if (self->stopped || self->hasResponded || self->_webViewLoads > 0 || !self->page || self->page->isLoading())
            return;
        self->answer(markup);
    });
}

void WebThumbGetter::answer(const QString &markup)
{
    const std::shared_ptr<WebThumbGetter> keep = shared_from_this();
    const Owner record = owner;
    const QByteArray bytes = markup.toUtf8();
    hasResponded = true;
    if (record) {
        markRendered();
        record->connectionDidReceiveData(nullptr, bytes);
        record->connectionDidFinishLoading(nullptr);
    }
    UserDefaults::standard().setObject(0, QStringLiteral("WebKitCacheModelPreferenceKey"));
}

void WebThumbGetter::haveWeTimedOut()
{
    if (stopped)
        return;
    if (hasResponded) {
        if (owner)
            post([record = owner] { record->clearWTG(); });
        return;
    }
    hsLog(1, QStringLiteral("%1 has timed out").arg(thisUrl));
    takeMarkup(markupGraceMs, [weak = weak_from_this()](const QString &markup) {
        const auto self = weak.lock();
        if (!self || self->stopped || self->hasResponded)
            return;
        const Owner record = self->owner;
        if (record && !markup.isEmpty()) {
            hsLog(1, QStringLiteral("** but we do have some html. Returning it"));
            self->markRendered();
            record->connectionDidReceiveData(nullptr, markup.toUtf8());
        }
        self->hasResponded = true;
        if (record)
            post([record] { record->connectionDidFinishLoading(nullptr); });
    });
}

void WebThumbGetter::takeMarkup(int graceMs, std::function<void(const QString &)> done)
{
    if (!page) {
        done(QString());
        return;
    }
    auto finished = std::make_shared<bool>(false);
    auto once = [finished, done = std::move(done)](const QString &markup) {
        if (*finished)
            return;
        *finished = true;
        done(markup);
    };
    page->runJavaScript(serialiseAsUtf8Script(),
                        QWebEngineScript::ApplicationWorld, [once](const QVariant &value) { once(value.toString()); });
    if (graceMs >= 0)
        QTimer::singleShot(graceMs, QCoreApplication::instance(), [once] { once(QString()); });
}

void WebThumbGetter::markRendered()
{
    RenderedPageBodies::markRendered(owner.get(), this);
}

void WebThumbGetter::stopLoading(const Owner &)
{
    if (stopped)
        return;
    stopped = true;
    if (page) {
        disconnect(page, nullptr, this, nullptr);
        page->triggerAction(QWebEnginePage::Stop);
    }
    // The page goes whole, with its document and whatever frames it holds.
    if (webview) {
        webview->close();
        webview->deleteLater();
    }
    webview = nullptr;
    page = nullptr;
    RenderedPageBodies::forget(owner.get(), this);
    owner.reset();
}
