/*
 * Turns runs of bytes in a given code page into UTF-16 text, and maps font charset numbers to code
 * pages. CodePageDecoder::decode handles UTF-8, the symbol pages and pure ASCII runs directly;
 * other runs use a converter, which converterFor builds on first use and keeps in m_converters. A
 * single-byte page becomes a 256-entry table, a multi-byte page keeps an open iconv descriptor,
 * and CP1252 stands in where neither is to be had. Each run is decoded by itself: no unfinished
 * character is carried over to the next call. Decoding changes the map and the descriptors, so
 * threads must not use one decoder at the same time.
 */
#include "core/shell/code_pages.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <string>
#include <utility>

namespace tomelet {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// clang-format off
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
// clang-format on

// clang-format off
// The Symbol font from 0x20 on; 0 marks a glyph with no Unicode equivalent.
constexpr std::array<char16_t, 224> kSymbolFont = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
    0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA,
    0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B,
    0x007C, 0x007D, 0x223C, 0,
    // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284,
    0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3,
    0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6,
    0x23AB, 0x23AC, 0x23AD, 0};
// clang-format on

// Both lists sorted, for a binary search.
constexpr int kSingleBytePages[] = {437,   720,   737,   775,   850,   852,   855,  857,  858,
                                    860,   861,   862,   863,   864,   865,   866,  869,  874,
                                    1250,  1251,  1253,  1254,  1255,  1256,  1257, 1258, 10000,
                                    10007, 10017, 10029, 10079, 20127, 20866, 21866};

// Multi-byte pages that keep ASCII as it is and carry no shift state.
constexpr int kMultiBytePages[] = {932,   936,   949,   950,   1361,  10001, 10002,
                                   10003, 10008, 20932, 51932, 51936, 51949, 54936};

// The binary searches below need ascending order; a page inserted out of place stops the build
// here instead of silently going unfound.
static_assert(std::is_sorted(std::begin(kSingleBytePages), std::end(kSingleBytePages)));
static_assert(std::is_sorted(std::begin(kMultiBytePages), std::end(kMultiBytePages)));

bool isSingleByte(int codePage) {
    // The range is accepted as a whole, whether or not iconv knows each number in it: 28602
    // becomes "ISO-8859-12", and when iconv_open rejects a name the page is read as CP1252.
    if (codePage >= 28591 && codePage <= 28606) {
        return true;  // ISO-8859-n
    }
    return std::binary_search(std::begin(kSingleBytePages), std::end(kSingleBytePages), codePage);
}

// Code pages whose iconv name is not "CP" and the number.
constexpr std::pair<int, const char*> kIconvNames[] = {{936, "GBK"},
                                                       {1361, "JOHAB"},
                                                       {10000, "MACINTOSH"},
                                                       {10001, "CP932"},
                                                       {10002, "BIG5"},
                                                       {10003, "EUC-KR"},
                                                       {10007, "MAC-CYRILLIC"},
                                                       {10008, "GB2312"},
                                                       {10017, "MACUKRAINIAN"},
                                                       {10029, "MAC-CENTRALEUROPE"},
                                                       {10079, "MAC-IS"},
                                                       {20127, "ASCII"},
                                                       {20866, "KOI8-R"},
                                                       {20932, "EUC-JP"},
                                                       {21866, "KOI8-U"},
                                                       {51932, "EUC-JP"},
                                                       {51936, "GB2312"},
                                                       {51949, "EUC-KR"},
                                                       {54936, "GB18030"}};

// Only pages that keep ASCII as it is and have no shift states are decoded as themselves: the
// reader hands over ASCII runs undecoded and splits byte runs where it likes. Any other page (EBCDIC,
// ISO-2022, UTF-7, ...) reads as CP1252.
bool isSupported(int codePage) {
    return isSingleByte(codePage) ||
           std::binary_search(std::begin(kMultiBytePages), std::end(kMultiBytePages), codePage);
}

// The exceptions are looked up first, since the general rule would ask for 10000 as "CP10000"
// instead of "MACINTOSH". Of the other pages, 28592 gives "ISO-8859-2" and 1251 gives "CP1251".
std::string iconvName(int codePage) {
    for (const auto& [page, name] : kIconvNames) {
        if (page == codePage) {
            return name;
        }
    }
    if (codePage >= 28591 && codePage <= 28606) {
        return "ISO-8859-" + std::to_string(codePage - 28590);
    }
    return "CP" + std::to_string(codePage);
}

// The header stores the descriptor as void* and so does without iconv.h; this turns it back.
iconv_t asIconv(void* handle) { return static_cast<iconv_t>(handle); }

// Converts one chunk with iconv into UTF-16LE. Returns the number of input bytes used; stops at
// the first byte it cannot convert (invalid or cut short).
size_t runIconv(iconv_t cd, const char* data, size_t size, QString& out) {
    // iconv takes a non-const pointer to its input pointer, but it only moves that pointer on and
    // does not write to the bytes.
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    std::array<char, 8192> buffer;
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const size_t produced = buffer.size() - outLeft;
        // UTF-16LE puts the low byte first, whatever the byte order of the machine: 0x42 0x30 is
        // joined to 0x3042. A character beyond U+FFFF arrives as two surrogate units, appended one
        // after the other.
        for (size_t i = 0; i + 1 < produced; i += 2) {
            const auto low = static_cast<unsigned char>(buffer[i]);
            const auto high = static_cast<unsigned char>(buffer[i + 1]);
            out.append(QChar(static_cast<char16_t>(low | (high << 8))));
        }
        if (result != static_cast<size_t>(-1)) {
            break;
        }
        // E2BIG means that the buffer, with room for 4096 UTF-16 units, is full while input is
        // left. iconv has already moved in and inLeft past what it used, so the next round goes on
        // from there. Any other error ends the loop, and the return value tells the caller how far
        // the input was converted.
        if (errno != E2BIG) {
            break;
        }
    }
    return size - inLeft;
}

}  // namespace

int codePageForCharset(int charset) {
    static constexpr std::pair<int, int> kCharsets[] = {{0, 1252},   {2, kSymbolPrivateUseCodePage},
                                                        {77, 10000}, {78, 10001},
                                                        {79, 10003}, {80, 10008},
                                                        {81, 10002}, {89, 10007},
                                                        {128, 932},  {129, 949},
                                                        {130, 1361}, {134, 936},
                                                        {136, 950},  {161, 1253},
                                                        {162, 1254}, {163, 1258},
                                                        {177, 1255}, {178, 1256},
                                                        {179, 1256}, {180, 1256},
                                                        {181, 1255}, {186, 1257},
                                                        {204, 1251}, {222, 874},
                                                        {238, 1250}, {254, 437},
                                                        {255, 850}};
    for (const auto& [set, codePage] : kCharsets) {
        if (set == charset) {
            return codePage;
        }
    }
    return 0;
}

char16_t cp1252ToUnicode(unsigned char byte) {
    // Only 0x80 to 0x9F need the table: 0x80 takes entry 0, U+20AC, and 0x9F takes entry 31,
    // U+0178. Elsewhere CP1252 agrees with Latin-1, so the byte is the character's number, as 0xE9
    // is U+00E9.
    if (byte >= 0x80 && byte < 0xA0) {
        return kCp1252High[byte - 0x80];
    }
    return byte;
}

char16_t symbolFontToUnicode(unsigned char byte) {
    if (byte < 0x20) {
        return byte;
    }
    // The table starts at 0x20, which is why smaller bytes have to return before this line. Byte
    // 0x61 reads entry 0x41 and gives U+03B1; byte 0x80 finds 0 there and becomes U+F080.
    const char16_t mapped = kSymbolFont[byte - 0x20];
    return mapped != 0 ? mapped : static_cast<char16_t>(0xF000 + byte);
}

qsizetype CodePageDecoder::maxConverters() {
    // That is 34 single-byte, 14 multi-byte and 16 ISO-8859 pages, 64 in all. The sum holds as
    // long as the three groups do not overlap and converterFor adds entries only for pages that
    // pass isSupported.
    return qsizetype(std::size(kSingleBytePages) + std::size(kMultiBytePages)) + (28606 - 28591 + 1);
}

CodePageDecoder::~CodePageDecoder() {
    for (auto& [codePage, converter] : m_converters) {
        // Only multi-byte pages still own a descriptor here; those of single-byte pages were
        // closed once their tables were filled.
        if (converter.handle != nullptr) {
            iconv_close(asIconv(converter.handle));
        }
    }
}

CodePageDecoder::Converter* CodePageDecoder::converterFor(int codePage) {
    if (const auto found = m_converters.find(codePage); found != m_converters.end()) {
        // The pointer stays good when further pages are added, because an unordered_map does not
        // move its elements when it rehashes.
        return &found->second;
    }
    // A page nobody can convert gets no entry: a document may name any number of them.
    if (!isSupported(codePage)) {
        return nullptr;
    }
    // The entry is made before iconv_open is tried, so a failure is remembered too: supported
    // stays false, later runs find the entry and fall back to CP1252 without another attempt to
    // open the page.
    Converter& converter = m_converters[codePage];
    converter.codePage = codePage;
    const iconv_t cd = iconv_open("UTF-16LE", iconvName(codePage).c_str());
    // iconv_open reports failure as -1 cast to iconv_t, not as a null pointer.
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        converter.supported = true;
        if (isSingleByte(codePage)) {
            converter.table.resize(256);
            for (int byte = 0; byte < 256; ++byte) {
                const char one = static_cast<char>(byte);
                QString text;
                // Each byte is converted from the initial state, so that no table entry depends on
                // the bytes tried before it.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                const size_t used = runIconv(cd, &one, 1, text);
                // An entry holds exactly one UTF-16 unit. A byte that iconv rejects, or that does
                // not yield just one unit, is stored as U+FFFD, so decode needs no error check per
                // byte.
                converter.table[byte] = used == 1 && text.size() == 1 ? text.at(0).unicode() : kReplacement;
            }
            // From here on the table does the work. handle stays null, which keeps the destructor
            // from closing this descriptor a second time.
            iconv_close(cd);
        } else {
            converter.handle = cd;
        }
    }
    return &converter;
}

void CodePageDecoder::decodeWithIconv(Converter& converter, const char* data, qsizetype size, QString& out) {
    const iconv_t cd = asIconv(converter.handle);
    qsizetype pos = 0;
    while (pos < size) {
        // The descriptor is shared by all runs in this page and may have stopped inside a
        // sequence, so it is reset before every attempt.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        pos += static_cast<qsizetype>(runIconv(cd, data + pos, static_cast<size_t>(size - pos), out));
        if (pos < size) {
            // An invalid or cut-short sequence: one replacement for its first byte, then go on.
            out.append(QChar(kReplacement));
            // Stepping over the byte guarantees progress even when runIconv used nothing. In page
            // 932 the bytes 0x82 0xA0 0x82 give U+3042 for the first two, then U+FFFD for the lone
            // 0x82 at the end.
            ++pos;
        }
    }
}

void CodePageDecoder::decode(const char* data, qsizetype size, int codePage, QString& out) {
    if (size <= 0) {
        return;
    }
    if (codePage == kUtf8CodePage) {
        out.append(QString::fromUtf8(data, size));
        return;
    }
    // This has to come before the ASCII shortcut, because symbol fonts give other characters to
    // bytes below 0x80: 0x41 becomes U+F041 on the private use page and U+0391 for the Symbol
    // font. Bytes below 0x20 keep their value on both.
    if (codePage == kSymbolPrivateUseCodePage || codePage == kSymbolFontCodePage) {
        for (qsizetype i = 0; i < size; ++i) {
            const auto byte = static_cast<unsigned char>(data[i]);
            char16_t c = byte;
            if (codePage == kSymbolFontCodePage) {
                c = symbolFontToUnicode(byte);
            } else if (byte >= 0x20) {
                c = static_cast<char16_t>(0xF000 + byte);
            }
            out.append(QChar(c));
        }
        return;
    }
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i) {
        ascii = static_cast<unsigned char>(data[i]) < 0x80;
    }
    // The shortcut holds for each page that gets this far: the supported ones keep ASCII as it is,
    // and all others are read as CP1252, which does too. It also means that a page used for ASCII
    // text alone never opens a converter.
    if (ascii) {
        out.append(QLatin1StringView(data, size));
        return;
    }
    // A null converter stands for CP1252, whether the page is CP1252 itself or one that
    // converterFor turns down.
    Converter* converter = codePage == kWesternCodePage ? nullptr : converterFor(codePage);
    // An empty table on a supported page marks it as multi-byte; only there can the number of
    // characters differ from the number of bytes.
    if (converter != nullptr && converter->supported && converter->table.empty()) {
        decodeWithIconv(*converter, data, size, out);
        return;
    }
    // One character per byte, written in place.
    const qsizetype start = out.size();
    // The resize comes before data(), since growing the string may move its buffer. It leaves the
    // new characters unset, and each of the two loops below fills all of them, one for every byte.
    out.resize(start + size);
    QChar* written = out.data() + start;
    // Plain char may be signed, and a byte such as 0xE0 would then index the table with a negative
    // number.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (converter == nullptr || !converter->supported) {
        for (qsizetype i = 0; i < size; ++i) {
            written[i] = QChar(cp1252ToUnicode(bytes[i]));
        }
    } else {
        const char16_t* table = converter->table.data();
        for (qsizetype i = 0; i < size; ++i) {
            written[i] = QChar(table[bytes[i]]);
        }
    }
}

}  // namespace tomelet
