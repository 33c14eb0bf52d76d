#include "SpellChecker.h"

#include "Log.h"
#include "WorkFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStringEncoder>
#include <hunspell/hunspell.hxx>
#include <optional>
#include <string>

namespace {

// Longer "words" are junk (binary text, run-together scripts); they are misspelt without asking.
constexpr qint64 MaxWordLength = 100;

// Length (1 or 2 UTF-16 units) and code point of the character at i.
char32_t codePointAt(const QString &text, qint64 i, int *units)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *units = 1;
    return c.unicode();
}

bool isWordCodePoint(char32_t cp)
{
    return QChar::isLetterOrNumber(cp) || QChar::isMark(cp);
}

bool isWordCharAt(const QString &text, qint64 i)
{
    int units = 1;
    return isWordCodePoint(codePointAt(text, i, &units));
}

bool isSpaceAt(const QString &text, qint64 i)
{
    return text.at(i).isSpace();
}

bool isJoiner(QChar c)
{
    return c == u'\'' || c == QChar(0x2019) || c == u'-';
}

bool isLetterAt(const QString &text, qint64 i)
{
    int units = 1;
    return QChar::isLetter(codePointAt(text, i, &units));
}

// Addresses are kept whole so that callers can recognise them as addresses.
bool looksLikeAddress(const QString &text, qint64 s, qint64 e)
{
    const QStringView piece = QStringView(text).mid(s, e - s);
    if (piece.contains(u"://") || piece.contains(u"www.") || piece.contains(u'@'))
        return true;
    for (qint64 i = s + 1; i + 1 < e; ++i) {
        if (text.at(i) == u'.' && isLetterAt(text, i - 1) && isLetterAt(text, i + 1))
            return true;
    }
    return false;
}

bool hasLetter(QStringView word)
{
    for (QChar c : word)
        if (c.isLetter() || c.isHighSurrogate())
            return true;
    return false;
}

bool hasDigit(QStringView word)
{
    for (QChar c : word)
        if (c.isDigit())
            return true;
    return false;
}

// Initialisms such as "e.g", "i.e" or "U.S.A": single letters joined by periods.
bool isInitialism(QStringView word)
{
    if (word.size() < 3 || word.size() % 2 == 0)
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (i % 2 == 0 ? !word[i].isLetter() : word[i] != u'.')
            return false;
    }
    return true;
}

} // namespace

SpellChecker &SpellChecker::shared()
{
    static SpellChecker checker(QStringLiteral("en_US"), QStringLiteral("/usr/share/hunspell"),
                                WorkFolder::root().isEmpty()
                                    ? QString()
                                    : WorkFolder::root() + QStringLiteral("/spelling-en_US.txt"));
    return checker;
}

SpellChecker::SpellChecker(const QString &language, const QString &dictionaryFolder,
                           const QString &personalDictionaryPath)
    : m_language(language), m_personalPath(personalDictionaryPath)
{
    const QString aff = dictionaryFolder + u'/' + language + QStringLiteral(".aff");
    const QString dic = dictionaryFolder + u'/' + language + QStringLiteral(".dic");
    // The language is a name, not a path.
    const bool plainName = !language.isEmpty() && !language.contains(u'/') && !language.contains(u"..");
    if (plainName && QFileInfo::exists(aff) && QFileInfo::exists(dic)) {
        m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                                QFile::encodeName(dic).constData());
        m_dictionaryEncoding = QString::fromLatin1(m_hunspell->get_dic_encoding());
    } else {
        hsLog(1, QStringLiteral("spelling dictionary not found for %1").arg(language));
    }
    loadPersonalDictionary();
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::isAvailable() const
{
    return m_hunspell != nullptr;
}

void SpellChecker::loadPersonalDictionary()
{
    if (m_personalPath.isEmpty())
        return;
    QFile file(m_personalPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &line : lines) {
        const QString word = line.trimmed();
        if (word.isEmpty() || word.size() > MaxWordLength)
            continue;
        m_learned.insert(word);
        addToDictionaryLocked(word);
    }
}

TextRange SpellChecker::nextWord(const QString &text, qint64 from)
{
    const qint64 n = text.size();
    qint64 i = qMax<qint64>(from, 0);
    while (i < n) {
        while (i < n && isSpaceAt(text, i))
            ++i;
        qint64 e = i;
        while (e < n && !isSpaceAt(text, e))
            ++e;
        // The piece [i, e) without the punctuation around it.
        qint64 s = i;
        while (s < e && !isWordCharAt(text, s))
            ++s;
        qint64 t = e;
        while (t > s) {
            qint64 last = t - 1;
            if (text.at(last).isLowSurrogate() && last > s && text.at(last - 1).isHighSurrogate())
                --last;
            if (isWordCharAt(text, last))
                break;
            t = last;
        }
        if (s >= t) {
            i = e;
            continue;
        }
        if (looksLikeAddress(text, s, t))
            return TextRange{s, t - s};
        // A plain word: letters, marks and digits, with apostrophes and hyphens only between them.
        qint64 w = s;
        while (w < t) {
            int units = 1;
            if (isWordCodePoint(codePointAt(text, w, &units))) {
                w += units;
                continue;
            }
            if (isJoiner(text.at(w)) && w + 1 < t && isWordCharAt(text, w + 1)) {
                ++w;
                continue;
            }
            break;
        }
        return TextRange{s, w - s};
    }
    return TextRange::notFound();
}

std::optional<std::string> SpellChecker::encodeLocked(const QString &word) const
{
    if (m_dictionaryEncoding.compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) == 0)
        return word.toStdString();
    QStringEncoder encoder(m_dictionaryEncoding.toLatin1().constData());
    if (!encoder.isValid())
        return std::nullopt;
    const QByteArray encoded = encoder.encode(word);
    if (encoder.hasError())
        return std::nullopt;
    return std::string(encoded.constData(), static_cast<size_t>(encoded.size()));
}

void SpellChecker::addToDictionaryLocked(const QString &word)
{
    if (!m_hunspell)
        return;
    if (const std::optional<std::string> bytes = encodeLocked(word))
        m_hunspell->add(*bytes);
}

bool SpellChecker::checkLocked(const QString &word) const
{
    if (m_learned.contains(word) || m_learned.contains(word.toLower()))
        return true;
    if (!m_hunspell)
        return true;
    if (word.size() > MaxWordLength)
        return false;
    // A word the dictionary's encoding cannot hold is not in the dictionary.
    const std::optional<std::string> bytes = encodeLocked(word);
    return bytes && m_hunspell->spell(*bytes);
}

bool SpellChecker::isWordCorrect(const QString &word) const
{
    QMutexLocker lock(&m_mutex);
    return checkLocked(word);
}

TextRange SpellChecker::checkSpellingOfString(const QString &text, qint64 startingAt) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_hunspell)
        return TextRange::notFound();
    qint64 from = qMax<qint64>(startingAt, 0);
    while (from < text.size()) {
        const TextRange r = nextWord(text, from);
        if (!r.found())
            break;
        from = r.end();
        const QStringView view = QStringView(text).mid(r.location, r.length);
        if (!hasLetter(view))
            continue;
        const bool address = looksLikeAddress(text, r.location, r.end());
        if ((!address && hasDigit(view)) || isInitialism(view))
            continue;
        const QString word = view.toString();
        if (checkLocked(word))
            continue;
        // Abbreviations such as "e.g." are in the dictionary with their final period.
        if (r.end() < text.size() && text.at(r.end()) == u'.' && checkLocked(word + u'.'))
            continue;
        return r;
    }
    return TextRange::notFound();
}

bool SpellChecker::learnWord(const QString &word)
{
    const QString w = word.trimmed();
    if (w.isEmpty() || w.size() > MaxWordLength || w.contains(u'\n') || w.contains(u'\r'))
        return false;
    QMutexLocker lock(&m_mutex);
    if (m_learned.contains(w))
        return true;
    m_learned.insert(w);
    addToDictionaryLocked(w);
    if (m_personalPath.isEmpty())
        return true;
    QStringList words(m_learned.begin(), m_learned.end());
    words.sort();
    QSaveFile file(m_personalPath);
    if (!file.open(QIODevice::WriteOnly)) {
        hsLog(1, QStringLiteral("could not write the personal dictionary %1").arg(m_personalPath));
        return false;
    }
    file.write(words.join(u'\n').toUtf8() + '\n');
    if (!file.commit()) {
        hsLog(1, QStringLiteral("could not write the personal dictionary %1").arg(m_personalPath));
        return false;
    }
    return true;
}

bool SpellChecker::hasLearnedWord(const QString &word) const
{
    QMutexLocker lock(&m_mutex);
    return m_learned.contains(word.trimmed());
}
