/*
 * Turns a status code into display text in two steps: an exact lookup of the code, then a fallback
 * on its hundreds digit. The full status text puts the number in front of that phrase. No state is
 * kept, and any integer gets a non-empty phrase.
 */
#include "HttpStatusText.h"

namespace {

// Returns pointers to string literals, which last as long as the program, so the caller frees
// nothing.
const char *phraseOf(int code)
{
    switch (code) {
    case 100: return "continue";
    case 101: return "switching protocols";
    case 102: return "processing";
    case 103: return "early hints";
    case 200: return "no error";
    case 201: return "created";
    case 202: return "accepted";
    case 203: return "non-authoritative information";
    case 204: return "no content";
    case 205: return "reset content";
    case 206: return "partial content";
    case 207: return "multi-status";
    case 208: return "already reported";
    case 226: return "im used";
    case 300: return "multiple choices";
    case 301: return "moved permanently";
    case 302: return "found";
    case 303: return "see other";
    case 304: return "not modified";
    case 305: return "needs proxy";
    case 307: return "redirected";
    case 308: return "permanent redirect";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 402: return "payment required";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 406: return "unacceptable";
    case 407: return "proxy authentication required";
    case 408: return "request timed out";
    case 409: return "conflict";
    case 410: return "no longer exists";
    case 411: return "length required";
    case 412: return "precondition failed";
    case 413: return "request too large";
    case 414: return "requested URL too long";
    case 415: return "unsupported media type";
    case 416: return "requested range not satisfiable";
    case 417: return "expectation failed";
    case 418: return "i'm a teapot";
    case 421: return "misdirected request";
    case 422: return "unprocessable entity";
    case 423: return "locked";
    case 424: return "failed dependency";
    case 425: return "too early";
    case 426: return "upgrade required";
    case 428: return "precondition required";
    case 429: return "too many requests";
    case 431: return "request header fields too large";
    case 451: return "unavailable for legal reasons";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    case 505: return "unsupported version";
    case 506: return "variant also negotiates";
    case 507: return "insufficient storage";
    case 508: return "loop detected";
    case 510: return "not extended";
    case 511: return "network authentication required";
    // Leaves only this switch, so an unlisted code goes on to the class test below.
    default: break;
    }
    // Integer division drops the last two digits: 299 gives 2 and "success", 499 gives 4 and
    // "client error".
    switch (code / 100) {
    case 1: return "informational";
    case 2: return "success";
    case 3: return "redirected";
    case 4: return "client error";
    // Takes the 5xx codes without a phrase and also everything outside 100 to 599, so 0, negative
    // values and 600 read as "server error" too.
    default: return "server error";
    }
}

}  // namespace

QString HttpStatusText::reasonPhrase(int code)
{
    // The phrases are plain ASCII, so each byte becomes one character; a phrase with characters
    // beyond Latin-1 would need another conversion.
    return QString::fromLatin1(phraseOf(code));
}

QString HttpStatusText::statusText(int code)
{
    // The space belongs to the number's format, so 404 becomes "404 " and then "404 not found".
    return QString::asprintf("%i ", code) + reasonPhrase(code);
}
