/*
 * Converts between bytes and QString by encoding number, and refuses input that does not fit
 * rather than putting in replacement characters. Both directions choose in the same way: the
 * Unicode forms go to Qt, Latin-1 and ASCII are checked by hand, and other numbers are looked up
 * in one table of ICU names. The name and number lookups use that table too, so a legacy encoding
 * needs one new row, while one converted by Qt needs a case in each switch concerned. The calls
 * share nothing but constant data.
 */
#include "TextEncoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// The icu text is both the name the converter is opened with and a charset name that fromIanaName
// matches, so a changed spelling also changes which names are recognised.
struct EncodingName {
    HsStringEncoding number;
    const char *icu;
};

// ICU converter names for the encodings that are not converted by Qt itself.
constexpr EncodingName kIcuNames[] = {
    {HsEncoding::ASCII, "US-ASCII"},
    {HsEncoding::JapaneseEUC, "EUC-JP"},
    {HsEncoding::ShiftJIS, "Shift_JIS"},
    {HsEncoding::ISOLatin2, "ISO-8859-2"},
    {HsEncoding::WindowsCP1251, "windows-1251"},
    {HsEncoding::WindowsCP1252, "windows-1252"},
    {HsEncoding::WindowsCP1253, "windows-1253"},
    {HsEncoding::WindowsCP1254, "windows-1254"},
    {HsEncoding::WindowsCP1250, "windows-1250"},
    {HsEncoding::ISO2022JP, "ISO-2022-JP"},
    {HsEncoding::MacOSRoman, "macintosh"},
    {HsEncoding::ISOLatinThai, "ISO-8859-11"},
    {HsEncoding::DOSThai, "windows-874"},
    {HsEncoding::HZ_GB_2312, "HZ-GB-2312"},
    {HsEncoding::GB_2312_80, "GB2312"},
    {HsEncoding::Big5, "Big5"},
    {HsEncoding::DOSChineseSimplif, "GBK"},
    {HsEncoding::GB_18030_2000, "GB18030"},
    {HsEncoding::EUC_KR, "EUC-KR"},
    {HsEncoding::KOI8_R, "KOI8-R"},
};

// Null tells the callers that the number has no row: decode and encode then answer nothing, and
// isKnown says false.
const char *icuName(HsStringEncoding e)
{
    for (const auto &n : kIcuNames)
        if (n.number == e)
            return n.icu;
    return nullptr;
}

std::optional<QString> decodeWithIcu(const char *name, const char *data, qsizetype size)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *conv = ucnv_open(name, &status);
    if (U_FAILURE(status) || !conv)
        return std::nullopt;
    // Invalid or unmappable bytes fail the whole conversion instead of turning into U+FFFD.
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    QString out;
    // Three bytes get room for 10 UTF-16 units. Should a result outgrow the buffer, ICU reports an
    // overflow, which counts as a failure below, so no shortened text is returned.
    out.resize(size * 2 + 4);
    UChar *target = reinterpret_cast<UChar *>(out.data());
    UChar *targetLimit = target + out.size();
    const char *source = data;
    const char *sourceLimit = data + size;
    status = U_ZERO_ERROR;
    // The true argument marks the end of the input, so a multi-byte character cut off there is an
    // error too. ICU moves target past the last unit written.
    ucnv_toUnicode(conv, &target, targetLimit, &source, sourceLimit, nullptr, true, &status);
    ucnv_close(conv);
    if (U_FAILURE(status))
        return std::nullopt;
    // The subtraction holds only while out keeps the buffer that target points into, so nothing
    // may resize or copy it in between.
    out.resize(target - reinterpret_cast<UChar *>(out.data()));
    return out;
}

std::optional<QByteArray> encodeWithIcu(const char *name, const QString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *conv = ucnv_open(name, &status);
    if (U_FAILURE(status) || !conv)
        return std::nullopt;
    ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    QByteArray out;
    // GB18030 can take four bytes for one UTF-16 unit, which the factor covers; three units get 28
    // bytes.
    out.resize(text.size() * 4 + 16);
    char *target = out.data();
    const UChar *source = reinterpret_cast<const UChar *>(text.constData());
    status = U_ZERO_ERROR;
    // Ending the input here also lets a stateful encoding such as ISO-2022-JP write its closing
    // escape sequence.
    ucnv_fromUnicode(conv, &target, out.data() + out.size(), &source, source + text.size(), nullptr, true, &status);
    ucnv_close(conv);
    if (U_FAILURE(status))
        return std::nullopt;
    out.resize(target - out.data());
    return out;
}

// Stateless suits a call that holds the whole text: Qt then counts an incomplete sequence at the
// end as an error.
std::optional<QString> decodeWithQt(QStringConverter::Encoding enc, const char *data, qsizetype size,
                                    QStringConverter::Flags flags = QStringConverter::Flag::Stateless)
{
    QStringDecoder decoder(enc, flags);
    // decode() only prepares the conversion; making the QString runs it, so hasError() has a
    // meaning only after this line.
    QString s = decoder.decode(QByteArrayView(data, size));
    if (decoder.hasError())
        return std::nullopt;
    return s;
}

}  // namespace

std::optional<QString> TextEncoding::decode(const QByteArray &bytes, HsStringEncoding encoding)
{
    return decode(bytes.constData(), bytes.size(), encoding);
}

std::optional<QString> TextEncoding::decode(const char *data, qsizetype size, HsStringEncoding encoding)
{
    // A null pointer is read as no bytes, whatever size came with it.
    if (!data)
        size = 0;
    using E = QStringConverter::Encoding;
    switch (encoding) {
    case HsEncoding::UTF8:
        return decodeWithQt(E::Utf8, data, size);
    case HsEncoding::ISOLatin1:
        return QString::fromLatin1(data, size);
    case HsEncoding::NonLossyASCII:
    case HsEncoding::ASCII:
        // fromLatin1 would take 0xE9 as é, so bytes above 0x7f are refused first. Without the
        // cast, a signed char would hold 0xE9 as -23 and pass the test.
        for (qsizetype i = 0; i < size; ++i)
            if (static_cast<unsigned char>(data[i]) > 0x7f)
                return std::nullopt;
        return QString::fromLatin1(data, size);
    case HsEncoding::Unicode:
        return decodeWithQt(E::Utf16, data, size, QStringConverter::Flag::Default);
    case HsEncoding::UTF16BigEndian:
        return decodeWithQt(E::Utf16BE, data, size);
    case HsEncoding::UTF16LittleEndian:
        return decodeWithQt(E::Utf16LE, data, size);
    case HsEncoding::UTF32:
        return decodeWithQt(E::Utf32, data, size, QStringConverter::Flag::Default);
    case HsEncoding::UTF32BigEndian:
        return decodeWithQt(E::Utf32BE, data, size);
    case HsEncoding::UTF32LittleEndian:
        return decodeWithQt(E::Utf32LE, data, size);
    default:
        break;
    }
    if (const char *name = icuName(encoding))
        return decodeWithIcu(name, data, size);
    return std::nullopt;
}

std::optional<QByteArray> TextEncoding::encode(const QString &text, HsStringEncoding encoding)
{
    using E = QStringConverter::Encoding;
    auto viaQt = [&](E e, QStringConverter::Flags flags = QStringConverter::Flag::Stateless) -> std::optional<QByteArray> {
        QStringEncoder encoder(e, flags);
        QByteArray out = encoder.encode(text);
        if (encoder.hasError())
            return std::nullopt;
        return out;
    };
    switch (encoding) {
    case HsEncoding::UTF8:
        return viaQt(E::Utf8);
    case HsEncoding::ISOLatin1:
    case HsEncoding::ASCII:
    case HsEncoding::NonLossyASCII: {
        // é (0xE9) fits Latin-1 but not ASCII; € (0x20AC) fits neither. toLatin1 would put another
        // character in its place without an error, so the check comes first. Surrogates lie above
        // both limits, so characters that need a pair are refused.
        const ushort limit = encoding == HsEncoding::ISOLatin1 ? 0xff : 0x7f;
        for (QChar c : text)
            if (c.unicode() > limit)
                return std::nullopt;
        return text.toLatin1();
    }
    case HsEncoding::Unicode:
        return viaQt(E::Utf16, QStringConverter::Flag::WriteBom);
    case HsEncoding::UTF16BigEndian:
        return viaQt(E::Utf16BE);
    case HsEncoding::UTF16LittleEndian:
        return viaQt(E::Utf16LE);
    case HsEncoding::UTF32:
        return viaQt(E::Utf32, QStringConverter::Flag::WriteBom);
    case HsEncoding::UTF32BigEndian:
        return viaQt(E::Utf32BE);
    case HsEncoding::UTF32LittleEndian:
        return viaQt(E::Utf32LE);
    default:
        break;
    }
    if (const char *name = icuName(encoding))
        return encodeWithIcu(name, text);
    return std::nullopt;
}

bool TextEncoding::isKnown(HsStringEncoding encoding)
{
    // Only encodings without a row in kIcuNames are listed here; ASCII is found through its row.
    switch (encoding) {
    case HsEncoding::UTF8:
    case HsEncoding::ISOLatin1:
    case HsEncoding::NonLossyASCII:
    case HsEncoding::Unicode:
    case HsEncoding::UTF16BigEndian:
    case HsEncoding::UTF16LittleEndian:
    case HsEncoding::UTF32:
    case HsEncoding::UTF32BigEndian:
    case HsEncoding::UTF32LittleEndian:
        return true;
    default:
        return icuName(encoding) != nullptr;
    }
}

const char *TextEncoding::converterName(HsStringEncoding encoding)
{
    switch (encoding) {
    case HsEncoding::UTF8:
        return "UTF-8";
    case HsEncoding::ISOLatin1:
        return "ISO-8859-1";
    case HsEncoding::Unicode:
        return "UTF-16";
    case HsEncoding::UTF16BigEndian:
        return "UTF-16BE";
    case HsEncoding::UTF16LittleEndian:
        return "UTF-16LE";
    default: {
        const char *n = icuName(encoding);
        return n ? n : "";
    }
    }
}

// Names must match in full, apart from case and outer white space: "shift_jis" is found, while
// "cp1252" gives None because the table has only "windows-1252".
HsStringEncoding TextEncoding::fromIanaName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n.isEmpty())
        return HsEncoding::None;
    if (n == QLatin1String("utf-8") || n == QLatin1String("utf8"))
        return HsEncoding::UTF8;
    if (n == QLatin1String("iso-8859-1") || n == QLatin1String("latin1") || n == QLatin1String("iso8859-1"))
        return HsEncoding::ISOLatin1;
    if (n == QLatin1String("utf-16"))
        return HsEncoding::Unicode;
    if (n == QLatin1String("utf-16be"))
        return HsEncoding::UTF16BigEndian;
    if (n == QLatin1String("utf-16le"))
        return HsEncoding::UTF16LittleEndian;
    for (const auto &e : kIcuNames) {
        if (n == QString::fromLatin1(e.icu).toLower())
            return e.number;
    }
    return HsEncoding::None;
}
