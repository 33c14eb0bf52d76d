// KXParser: spelling and grammar issues of the page text, through the shared text checks.
#include "KXParser.h"

#include "Log.h"
#include "PageTextChecks.h"
#include "SpellChecker.h"

long KXParser::getSpellingCount(const void *sender)
{
    return long(getTextChecks().getSpellingCount(sender));
}

TextRange KXParser::getFirstSpelling()
{
    PageTextChecks &checks = getTextChecks();
    hsLog(2, QStringLiteral("checker's language is %1").arg(checks.spellChecker().language()));
    return checks.getFirstSpelling();
}

TextRange KXParser::getNextSpelling()
{
    return getTextChecks().getNextSpelling();
}

TextRange KXParser::getFirstGrammar()
{
    return getTextChecks().getFirstGrammar();
}

TextRange KXParser::getNextGrammar()
{
    return getTextChecks().getNextGrammar();
}

// Only reads: while there is no checks object there are no details, and the result is nullopt
// without a call to getTextChecks.
std::optional<QVariantList> KXParser::getGrammarDetails() const
{
    return m_textChecks ? m_textChecks->getGrammarDetails() : std::nullopt;
}

// No position is kept here. The range goes to the same shared checks that getFirstSpelling and
// getNextSpelling ask.
void KXParser::spellingCursorBackTo(const TextRange &range)
{
    getTextChecks().spellingCursorBackTo(range);
}

long KXParser::getGrammarCount(const void *sender)
{
    return long(getTextChecks().getGrammarCount(sender));
}
