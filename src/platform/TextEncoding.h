#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// Text encodings named by the desktop platform's encoding numbers, so that numbers stored in settings
// and crawl data keep their meaning. Legacy code pages are converted through ICU.
using HsStringEncoding = quint64;

namespace HsEncoding {
constexpr HsStringEncoding None = 0;
constexpr HsStringEncoding ASCII = 1;
constexpr HsStringEncoding JapaneseEUC = 3;
constexpr HsStringEncoding UTF8 = 4;
constexpr HsStringEncoding ISOLatin1 = 5;
constexpr HsStringEncoding NonLossyASCII = 7;
constexpr HsStringEncoding ShiftJIS = 8;
constexpr HsStringEncoding ISOLatin2 = 9;
constexpr HsStringEncoding Unicode = 10;  // UTF-16 with byte-order mark (big-endian without one)
constexpr HsStringEncoding WindowsCP1251 = 11;
constexpr HsStringEncoding WindowsCP1252 = 12;
constexpr HsStringEncoding WindowsCP1253 = 13;
constexpr HsStringEncoding WindowsCP1254 = 14;
constexpr HsStringEncoding WindowsCP1250 = 15;
constexpr HsStringEncoding ISO2022JP = 21;
constexpr HsStringEncoding MacOSRoman = 30;
constexpr HsStringEncoding UTF16BigEndian = 0x90000100;
constexpr HsStringEncoding UTF16LittleEndian = 0x94000100;
constexpr HsStringEncoding UTF32 = 0x8c000100;
constexpr HsStringEncoding UTF32BigEndian = 0x98000100;
constexpr HsStringEncoding UTF32LittleEndian = 0x9c000100;

// Core-foundation encodings carried as platform numbers (0x80000000 | CF number).
constexpr HsStringEncoding fromCF(quint32 cf) { return 0x80000000ull | cf; }
constexpr HsStringEncoding ISOLatinThai = fromCF(0x020B);   // ISO 8859-11 / TIS-620
constexpr HsStringEncoding DOSThai = fromCF(0x041D);        // windows-874
constexpr HsStringEncoding HZ_GB_2312 = fromCF(0x0A05);
constexpr HsStringEncoding GB_2312_80 = fromCF(0x0630);
constexpr HsStringEncoding Big5 = fromCF(0x0A03);
constexpr HsStringEncoding DOSChineseSimplif = fromCF(0x0421);  // code page 936 (GBK)
constexpr HsStringEncoding GB_18030_2000 = fromCF(0x0632);
constexpr HsStringEncoding EUC_KR = fromCF(0x0940);
constexpr HsStringEncoding KOI8_R = fromCF(0x0A02);
}  // namespace HsEncoding

class TextEncoding {
public:
    // Decodes bytes strictly: none when the bytes are not valid in that encoding (as the desktop
    // platform answers nil), or when the encoding is unknown. Latin-1 never fails.
    static std::optional<QString> decode(const QByteArray &bytes, HsStringEncoding encoding);
    static std::optional<QString> decode(const char *data, qsizetype size, HsStringEncoding encoding);
    // Encodes; none when a character cannot be represented.
    static std::optional<QByteArray> encode(const QString &text, HsStringEncoding encoding);

    static bool isKnown(HsStringEncoding encoding);
    // The ICU converter name behind an encoding number, "" when unknown.
    static const char *converterName(HsStringEncoding encoding);
    // An IANA charset name ("utf-8", "windows-1252", "Shift_JIS", ...) to the encoding number, 0 when unknown.
    static HsStringEncoding fromIanaName(const QString &name);
};
