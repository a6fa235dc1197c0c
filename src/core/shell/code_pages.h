#pragma once

#include <QString>
#include <QtGlobal>
#include <unordered_map>
#include <vector>

namespace tomelet {

// Code page numbers follow Windows: 1252 Western, 1251 Cyrillic, 932 Shift-JIS, 936 GBK, 950 Big5,
// 10000 Mac Roman, 65001 UTF-8, and so on. Two numbers of our own stand for symbol fonts:
// bytes of a symbol-charset font become U+F000 + byte, as Windows maps them, except for the font
// named "Symbol", whose glyphs have Unicode equivalents (Greek letters, arrows, maths signs).
constexpr int kUtf8CodePage = 65001;
constexpr int kWesternCodePage = 1252;
constexpr int kSymbolPrivateUseCodePage = 42;
constexpr int kSymbolFontCodePage = 0x5359;

// The code page of an RTF font charset (\fcharsetN): ANSI (0) is CP1252; 0 when the charset names
// none (default, unknown), so that the document's code page applies.
int codePageForCharset(int charset);

// The Unicode character of a byte in CP1252. The five bytes that CP1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stay the C1 controls of the same value, as in Latin-1.
char16_t cp1252ToUnicode(unsigned char byte);

// The Unicode character of a glyph of the Symbol font (0x20-0xFF); U+F000 + byte where it has none.
char16_t symbolFontToUnicode(unsigned char byte);

// Decodes byte runs in any code page. Single-byte pages get a table; multi-byte pages go through the
// C library's iconv, opened once per page and kept for the decoder's life. Converters are found in
// constant time, and only pages from the fixed list below get one, so a document that names
// thousands of code pages costs no more per byte than one that names a single page. A byte sequence that is
// invalid in its page becomes U+FFFD and decoding goes on with the next byte. Pages that do not keep
// ASCII as it is or that have shift states (EBCDIC, ISO-2022, UTF-7), and pages this system cannot
// convert, are read as CP1252.
class CodePageDecoder {
public:
    CodePageDecoder() = default;
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // Appends the text of `size` bytes in `codePage` to `out`.
    void decode(const char* data, qsizetype size, int codePage, QString& out);

    // How many converters the decoder keeps now.
    qsizetype converterCount() const { return qsizetype(m_converters.size()); }
    // The most it ever keeps: one per code page it can convert, however many pages a document names.
    static qsizetype maxConverters();

private:
    struct Converter {
        int codePage = 0;
        void* handle = nullptr;       // iconv_t; null when the page is single-byte or unsupported
        std::vector<char16_t> table;  // 256 entries for single-byte pages, empty otherwise
        bool supported = false;
    };

    // The converter of a page this decoder can convert; nullptr for any other page.
    Converter* converterFor(int codePage);
    void decodeWithIconv(Converter& converter, const char* data, qsizetype size, QString& out);

    std::unordered_map<int, Converter> m_converters;
};

}  // namespace tomelet
