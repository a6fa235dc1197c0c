/*
 * Reads RTF bytes once from front to back, without recursion, and gives their plain text.
 * rtfToPlainText checks the opening bytes and hands the buffer to an RtfReader, whose read()
 * passes each byte on as a brace, a backslash or text. Braces save and restore a GroupState;
 * control words, looked up in one shared table, change that state or write characters. Text bytes
 * wait in m_bytes until something else is to be written or their code page changes, so code that
 * appends to m_out must flush them first to keep the text in order. Lone surrogates and line
 * breaks are settled once, at the end.
 */
#include "core/opening/rtf_reader.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/shell/code_pages.h"
#include "core/shell/text_decoding.h"

namespace tomelet {

namespace {

// Real documents nest a few thousand groups deep at most (mail bodies converted from HTML do).
// Groups deeper than this are read as skipped destinations: their text is lost, nothing else.
constexpr std::size_t kMaxGroupDepth = 65536;
// A font name longer than this is not "Symbol"; the rest of it is not kept.
constexpr std::size_t kMaxFontName = 64;
constexpr char16_t kReplacement = 0xFFFD;

// Where the bytes of the current group go: into the output, nowhere, or into the name of a font.
// Under Skip only braces and \bin still have an effect, and it lasts until its group closes.
enum class Destination : unsigned char { Text, Skip, FontTable };

// The action behind a control word. Several names can share one, as "par" and "row" share
// LineBreak. A word without an entry in the table is ignored together with its parameter, and the
// text of its group is still read.
enum class Word : unsigned char {
    Skip,  // a destination whose content is not body text
    FontTable,
    Font,
    FontCharset,
    FontCodePage,
    DefaultFont,
    Plain,
    Hidden,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCodePage,
    UnicodeSkip,
    Unicode,
    Binary,
    LineBreak,
    Tab,
    Cell,
    NestedRow,
    Char,  // a named character; its value is in the table
};

// `character` has a meaning for Word::Char only and stays 0 for the rest.
struct WordInfo {
    Word word;
    char16_t character = 0;
};

// Destinations whose content is not body text: tables, document information, pictures and object
// data, headers, footers and notes, field instructions, list and shape properties, bookmarks, index
// and contents entries, and the copies of text kept for other kinds of readers.
// clang-format off
constexpr std::string_view kSkippedDestinations[] = {
    "aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atndate", "atnicn", "atnid", "atnref",
    "atntime", "atrfend", "atrfstart", "author", "background", "bkmkend", "bkmkstart", "blipuid",
    "bliptag", "buptim", "category", "colorschememapping", "colortbl", "comment", "company", "creatim",
    "datafield", "datastore", "defchp", "defpap", "do", "doccomm", "docvar", "falt", "fldinst",
    "filetbl", "fontemb", "fontfile", "footer", "footerf", "footerl", "footerr", "footnote", "ftncn",
    "ftnsep", "ftnsepc", "generator", "header", "headerf", "headerl", "headerr", "hlinkbase", "htmltag",
    "info", "keycode", "keywords", "latentstyles", "listoverridetable", "listpicture", "listtable",
    "manager", "mhtmltag", "mmathPr", "nesttableprops", "nonesttables", "nonshppict", "objalias",
    "objclass", "objdata", "objname", "objsect", "objtime", "operator", "panose", "passwordhash",
    "pgdsctbl", "pict", "pn", "pnseclvl", "pntxta", "pntxtb", "printim", "private", "protusertbl",
    "revtbl", "revtim", "rsidtbl", "rxe", "shpinst", "shppict", "sn", "sp", "stylesheet", "subject",
    "sv", "svb", "tc", "tcn", "template", "themedata", "title", "txe", "ud", "userprops",
    "wgrffmtfilter", "xe", "xform", "xmlnstbl"};
// clang-format on

const std::unordered_map<std::string_view, WordInfo>& wordTable() {
    // Built on the first call and shared by all readers. The keys are views of string literals,
    // which live as long as the program; a name added here must not come from a temporary string.
    static const std::unordered_map<std::string_view, WordInfo> table = [] {
        std::unordered_map<std::string_view, WordInfo> t;
        for (const std::string_view name : kSkippedDestinations) {
            t.emplace(name, WordInfo{Word::Skip});
        }
        t.emplace("fonttbl", WordInfo{Word::FontTable});
        t.emplace("f", WordInfo{Word::Font});
        t.emplace("fcharset", WordInfo{Word::FontCharset});
        t.emplace("cpg", WordInfo{Word::FontCodePage});
        t.emplace("deff", WordInfo{Word::DefaultFont});
        t.emplace("plain", WordInfo{Word::Plain});
        t.emplace("v", WordInfo{Word::Hidden});
        t.emplace("ansi", WordInfo{Word::Ansi});
        t.emplace("mac", WordInfo{Word::Mac});
        t.emplace("pc", WordInfo{Word::Pc});
        t.emplace("pca", WordInfo{Word::Pca});
        t.emplace("ansicpg", WordInfo{Word::AnsiCodePage});
        t.emplace("uc", WordInfo{Word::UnicodeSkip});
        t.emplace("u", WordInfo{Word::Unicode});
        t.emplace("bin", WordInfo{Word::Binary});
        for (const char* name : {"par", "line", "sect", "page", "column", "row"}) {
            t.emplace(name, WordInfo{Word::LineBreak});
        }
        t.emplace("tab", WordInfo{Word::Tab});
        t.emplace("cell", WordInfo{Word::Cell});
        t.emplace("nestcell", WordInfo{Word::Cell});
        t.emplace("nestrow", WordInfo{Word::NestedRow});
        const std::pair<const char*, char16_t> characters[] = {
            {"emdash", 0x2014},    {"endash", 0x2013},    {"emspace", 0x2003}, {"enspace", 0x2002},
            {"qmspace", 0x2005},   {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},
            {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D},     {"zwnj", 0x200C},
            {"ltrmark", 0x200E},   {"rtlmark", 0x200F},   {"zwbo", 0x200B},    {"zwnbo", 0x2060}};
        for (const auto& [name, character] : characters) {
            t.emplace(name, WordInfo{Word::Char, character});
        }
        return t;
    }();
    return table;
}

// What a brace saves and restores: openGroup pushes a copy and closeGroup takes it back, so a
// change made inside a group, such as \v or \f2, ends with it. Settings of the whole document are
// kept in RtfReader instead.
struct GroupState {
    Destination destination = Destination::Text;
    bool hidden = false;
    // -1 until \f or \deff chooses a font. m_fonts has no negative numbers, so such text gets the
    // document's code page.
    int font = -1;
    int unicodeSkip = 1;
};

// What the font table says of one font. A charset of -1 and a codePage of 0 mean that none was
// given. An entry is made only when one of them, or the name Symbol, turns up.
struct FontInfo {
    int charset = -1;
    int codePage = 0;
    bool symbolFont = false;
};

bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a byte that is no hexadecimal digit; controlSymbol takes that as the end of the
// number.
int hexValue(unsigned char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Lone surrogates (from damaged \u pairs) become U+FFFD.
void replaceLoneSurrogates(QString& text) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                // Steps over the low half of a good pair, which the next turn would otherwise take
                // for a lone one.
                ++i;
            } else {
                text[i] = QChar(kReplacement);
            }
        } else if (QChar::isLowSurrogate(c)) {
            text[i] = QChar(kReplacement);
        }
    }
}

// Reads one document and is then spent, since read() moves m_out away. It holds only a pointer to
// the data, so the buffer must outlive it, and `start` must be the outermost "{" for the groups to
// be counted rightly.
class RtfReader {
public:
    RtfReader(const char* data, qsizetype size, qsizetype start) : m_data(data), m_size(size), m_pos(start) {}

    // For "{\rtf1 A\par B}" the brace pushes a state, \rtf1 is unknown and takes its blank with
    // it, and "A" waits in m_bytes. \par flushes it and adds CR LF, and the last brace ends the
    // loop while "B" is still waiting.
    QString read() {
        while (m_pos < m_size && !m_done) {
            const auto c = static_cast<unsigned char>(m_data[m_pos]);
            ++m_pos;
            switch (c) {
                case '{':
                    openGroup();
                    break;
                case '}':
                    closeGroup();
                    break;
                case '\\':
                    readControl();
                    break;
                case '\r':
                case '\n':
                    break;
                default:
                    textByte(c);
                    break;
            }
        }
        flushBytes();
        replaceLoneSurrogates(m_out);
        normaliseLineBreaks(m_out);
        return std::move(m_out);
    }

private:
    void openGroup() {
        m_fallback = 0;
        // Groups beyond the limit are only counted: the first sets m_overflow to 1, one inside it
        // makes 2, and two closing braces bring it back to 0. One saved state is enough, since
        // under Skip no control word changes the font, the hiding or the fallback length.
        if (m_overflow > 0) {
            ++m_overflow;
        } else if (m_stack.size() < kMaxGroupDepth) {
            m_stack.push_back(m_state);
        } else {
            m_overflow = 1;
            m_stateBeforeOverflow = m_state;
            m_state.destination = Destination::Skip;
        }
    }

    void closeGroup() {
        m_fallback = 0;
        if (m_overflow > 0) {
            if (--m_overflow == 0) {
                m_state = m_stateBeforeOverflow;
            }
            return;
        }
        // The last entry may end at the brace without a ";". Its name is checked before the state
        // is restored, because the destination is known only until then.
        if (m_state.destination == Destination::FontTable) {
            finishFontName();
        }
        if (m_stack.empty()) {
            m_done = true;
            return;
        }
        m_state = m_stack.back();
        m_stack.pop_back();
        if (m_stack.empty()) {
            m_done = true;  // the outermost group has closed
        }
    }

    // A letter after the backslash starts a control word: letters, an optional signed number and
    // one blank. Anything else is a symbol of one byte. A backslash that is the last byte of the
    // data is dropped.
    void readControl() {
        if (m_pos >= m_size) {
            return;
        }
        const auto first = static_cast<unsigned char>(m_data[m_pos]);
        if (!isLetter(first)) {
            ++m_pos;
            controlSymbol(first);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_size && isLetter(static_cast<unsigned char>(m_data[m_pos]))) {
            ++m_pos;
        }
        const std::string_view name(m_data + start, static_cast<std::size_t>(m_pos - start));
        bool negative = false;
        // "-" is a sign only before a digit: "\li-360" has the parameter -360, while the hyphen of
        // "\par-x" stays in the input as text.
        if (m_pos + 1 < m_size && m_data[m_pos] == '-' &&
            isDigit(static_cast<unsigned char>(m_data[m_pos + 1]))) {
            negative = true;
            ++m_pos;
        }
        bool hasParam = false;
        long long value = 0;
        while (m_pos < m_size && isDigit(static_cast<unsigned char>(m_data[m_pos]))) {
            hasParam = true;
            // Further digits are consumed but no longer added, so value stays below
            // 100,000,000,000 and cannot overflow. The clamp further down then makes it fit an
            // int: 99999999999 becomes 2147483647.
            if (value < 10'000'000'000LL) {
                value = value * 10 + (m_data[m_pos] - '0');
            }
            ++m_pos;
        }
        // One blank belongs to the word; a second one is text.
        if (m_pos < m_size && m_data[m_pos] == ' ') {
            ++m_pos;
        }
        if (negative) {
            value = -value;
        }
        const long long clamped = std::clamp<long long>(value, -2147483647LL - 1, 2147483647LL);
        controlWord(name, hasParam, static_cast<int>(clamped));
    }

    void controlSymbol(unsigned char c) {
        switch (c) {
            // \'e9 gives 14 * 16 + 9 = 233. If no hexadecimal digit follows, nothing more is taken
            // and reading goes on with the next byte. The value passes through textByte like a raw
            // byte, so it can join its neighbours in a multi-byte character.
            case '\'': {
                int value = -1;
                if (m_pos < m_size) {
                    value = hexValue(static_cast<unsigned char>(m_data[m_pos]));
                }
                if (value < 0) {
                    return;
                }
                ++m_pos;
                if (m_pos < m_size) {
                    const int low = hexValue(static_cast<unsigned char>(m_data[m_pos]));
                    if (low >= 0) {
                        value = value * 16 + low;
                        ++m_pos;
                    }
                }
                textByte(static_cast<unsigned char>(value));
                return;
            }
            case '\\':
            case '{':
            case '}':
                textByte(c);
                return;
            case '~':
                symbolCharacter(0x00A0);
                return;
            case '-':
                symbolCharacter(0x00AD);
                return;
            case '_':
                symbolCharacter(0x2011);
                return;
            // Skips the rest of the group, even when the word that follows is one the table knows.
            // The closing brace brings the old destination back.
            case '*':
                m_fallback = 0;
                m_state.destination = Destination::Skip;
                return;
            // When CR LF follows the backslash, the CR makes the break and read() then passes over
            // the LF, so only one comes out.
            case '\r':
            case '\n':
                m_fallback = 0;
                if (writesText()) {
                    putLineBreak();
                }
                return;
            default:
                // Other control symbols (index and formula marks, unknown ones) carry no text.
                if (m_fallback > 0) {
                    --m_fallback;
                }
                return;
        }
    }

    void controlWord(std::string_view name, bool hasParam, int param) {
        m_fallback = 0;
        const auto& table = wordTable();
        const auto found = table.find(name);
        if (found == table.end()) {
            return;
        }
        const WordInfo info = found->second;
        // Acted on before the destination is looked at, because skipped groups can hold binary
        // data as well. Read as RTF, a "}" among those bytes would close the group too early.
        if (info.word == Word::Binary) {
            skipBinary(hasParam ? param : 0);
            return;
        }
        if (m_state.destination == Destination::Skip) {
            return;
        }
        // In the font table \f begins an entry instead of choosing a font for text, so the words
        // there have a handler of their own.
        if (m_state.destination == Destination::FontTable) {
            fontTableWord(info.word, hasParam, param);
            return;
        }
        switch (info.word) {
            case Word::Skip:
                m_state.destination = Destination::Skip;
                return;
            case Word::FontTable:
                m_state.destination = Destination::FontTable;
                m_fontBeingDefined = -1;
                m_fontName.clear();
                return;
            case Word::Font:
                if (hasParam) {
                    m_state.font = param;
                }
                return;
            case Word::DefaultFont:
                if (hasParam) {
                    m_defaultFont = param;
                    // Gives text before the first \f the default font, but leaves a font already
                    // chosen as it is.
                    if (m_state.font < 0) {
                        m_state.font = param;
                    }
                }
                return;
            case Word::Plain:
                m_state.font = m_defaultFont;
                m_state.hidden = false;
                return;
            case Word::Hidden:
                // \v and \v1 hide the text, \v0 shows it again.
                m_state.hidden = !hasParam || param != 0;
                return;
            case Word::Ansi:
                m_documentCodePage = kWesternCodePage;
                return;
            case Word::Mac:
                m_documentCodePage = 10000;
                return;
            case Word::Pc:
                m_documentCodePage = 437;
                return;
            case Word::Pca:
                m_documentCodePage = 850;
                return;
            case Word::AnsiCodePage:
                if (hasParam && param > 0) {
                    m_documentCodePage = param;
                }
                return;
            case Word::UnicodeSkip:
                if (hasParam && param >= 0) {
                    m_state.unicodeSkip = param;
                }
                return;
            case Word::Unicode:
                if (hasParam) {
                    unicodeCharacter(param);
                    m_fallback = m_state.unicodeSkip;
                }
                return;
            case Word::LineBreak:
                if (writesText()) {
                    putLineBreak();
                }
                return;
            case Word::Tab:
                if (writesText()) {
                    putChar(u'\t');
                }
                return;
            case Word::Cell:
                // A cell end is only counted here; its TAB is written when more text comes.
                // "A\cell B\cell\row" gives "A", TAB, "B" and CR LF, because putLineBreak forgets
                // the second one. The flush puts the cell's own text into m_out ahead of that TAB.
                if (writesText()) {
                    flushBytes();
                    ++m_pendingCells;
                }
                return;
            case Word::NestedRow:
                // A nested row is flattened into its cell: it ends like a cell, once.
                if (writesText()) {
                    flushBytes();
                    // Not an addition: after "x\nestcell\nestrow" the count is already 1 and stays
                    // 1, so a single TAB parts the nested row from what follows.
                    m_pendingCells = std::max(m_pendingCells, 1);
                }
                return;
            case Word::Char:
                if (writesText()) {
                    putChar(info.character);
                }
                return;
            case Word::FontCharset:
            case Word::FontCodePage:
            case Word::Binary:
                return;
        }
    }

    void fontTableWord(Word word, bool hasParam, int param) {
        switch (word) {
            case Word::Font:
                // A new \f also ends the entry before it, whose name must be checked while
                // m_fontBeingDefined still holds the old number.
                finishFontName();
                m_fontBeingDefined = hasParam ? param : -1;
                return;
            case Word::FontCharset:
                if (hasParam && m_fontBeingDefined >= 0) {
                    // The flag makes currentCodePage look again even if the font number in use
                    // stays the same.
                    m_fonts[m_fontBeingDefined].charset = param;
                    m_fontsChanged = true;
                }
                return;
            case Word::FontCodePage:
                if (hasParam && param > 0 && m_fontBeingDefined >= 0) {
                    m_fonts[m_fontBeingDefined].codePage = param;
                    m_fontsChanged = true;
                }
                return;
            case Word::Skip:
                m_state.destination = Destination::Skip;
                return;
            default:
                return;
        }
    }

    // The name matters only for telling Symbol from other fonts in lookUpCodePage. It is cleared
    // in either case, so that the next entry starts with an empty one.
    void finishFontName() {
        if (m_fontBeingDefined >= 0 && !m_fontName.empty()) {
            const QString name = QString::fromLatin1(m_fontName).trimmed();
            if (name.compare(QLatin1StringView("Symbol"), Qt::CaseInsensitive) == 0) {
                m_fonts[m_fontBeingDefined].symbolFont = true;
                m_fontsChanged = true;
            }
        }
        m_fontName.clear();
    }

    void skipBinary(int count) {
        m_fallback = 0;
        if (count <= 0) {
            return;
        }
        // Comparing with the bytes that are left keeps m_pos from passing m_size.
        if (count > m_size - m_pos) {
            m_pos = m_size;  // the data is cut short inside the binary block
            return;
        }
        m_pos += count;
    }

    bool writesText() const { return m_state.destination == Destination::Text && !m_state.hidden; }

    // A character-sized piece of the input: a raw byte, a \'hh, an escaped character.
    void textByte(unsigned char byte) {
        // Comes before everything else, so a fallback byte, a TAB included, is neither written nor
        // decoded with the text around it.
        if (m_fallback > 0) {
            --m_fallback;
            return;
        }
        if (m_state.destination == Destination::FontTable) {
            if (byte == ';') {
                finishFontName();
            } else if (m_fontName.size() < kMaxFontName) {
                m_fontName.push_back(static_cast<char>(byte));
            }
            return;
        }
        if (!writesText()) {
            return;
        }
        if (byte == '\t') {
            putChar(u'\t');
            return;
        }
        if (byte < 0x20 || byte == 0x7F) {
            return;  // control bytes are not text
        }
        // Bytes are collected instead of decoded singly, because a character can take several: in
        // code page 932, \'82\'a0 is the one character U+3042. A run has a single code page, so a
        // change of page flushes it first.
        const int codePage = currentCodePage();
        if (!m_bytes.empty() && codePage != m_bytesCodePage) {
            flushBytes();
        }
        putPendingCells();
        m_bytesCodePage = codePage;
        m_bytes.push_back(static_cast<char>(byte));
    }

    // The counterpart of textByte for symbols whose Unicode value is known: it counts as one
    // fallback character too, but needs no code page.
    void symbolCharacter(char16_t c) {
        if (m_fallback > 0) {
            --m_fallback;
            return;
        }
        if (writesText()) {
            putChar(c);
        }
    }

    void unicodeCharacter(int value) {
        if (!writesText()) {
            return;
        }
        if (value < 0) {
            value += 65536;
        }
        if (value == 0) {
            return;
        }
        char16_t c = value < 0 || value > 0xFFFF ? kReplacement : static_cast<char16_t>(value);
        if (c >= 0xF020 && c <= 0xF0FF && currentCodePage() == kSymbolFontCodePage) {
            c = symbolFontToUnicode(static_cast<unsigned char>(c - 0xF000));
        }
        // CR and LF may pass, since read() runs normaliseLineBreaks over the finished text.
        if (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') {
            return;
        }
        putChar(c);
    }

    // The code page of the text now: looked up again only when the font, the document's code page or
    // the font table has changed, not for every byte of text.
    int currentCodePage() {
        if (m_fontsChanged || m_state.font != m_codePageFont || m_documentCodePage != m_codePageDocument) {
            m_fontsChanged = false;
            m_codePageFont = m_state.font;
            m_codePageDocument = m_documentCodePage;
            m_codePage = lookUpCodePage();
        }
        return m_codePage;
    }

    int lookUpCodePage() const {
        const auto found = m_fonts.find(m_state.font);
        if (found != m_fonts.end()) {
            const FontInfo& font = found->second;
            if (font.codePage > 0) {
                return font.codePage;
            }
            // Charset 2 does not tell which symbol font is meant, so the name recorded by
            // finishFontName decides.
            if (font.charset == 2) {
                return font.symbolFont ? kSymbolFontCodePage : kSymbolPrivateUseCodePage;
            }
            const int fromCharset = codePageForCharset(font.charset);
            // A charset that yields no code page falls through to the document's, as does a font
            // without an entry.
            if (fromCharset > 0) {
                return fromCharset;
            }
        }
        return m_documentCodePage;
    }

    void putPendingCells() {
        if (m_pendingCells > 0) {
            m_out.append(QString(m_pendingCells, QChar(u'\t')));
            m_pendingCells = 0;
        }
    }

    // At most one of the two calls has something to write: cell ends are counted only after a
    // flush, and textByte writes their TABs before it collects a byte. Both must come before the
    // new character.
    void putChar(char16_t c) {
        flushBytes();
        putPendingCells();
        m_out.append(QChar(c));
    }

    void putLineBreak() {
        flushBytes();
        // Cell ends with no text after them are dropped here, which keeps a row from ending in a
        // TAB.
        m_pendingCells = 0;
        m_out.append(u"\r\n");
    }

    void flushBytes() {
        if (m_bytes.empty()) {
            return;
        }
        // The decoded text is added at the end of m_out, so only what lies from `start` on is
        // filtered. Kept characters move down over dropped ones: of "a", U+0001, "b" the "b" goes
        // from offset 2 to 1, and truncate cuts the run to two.
        const qsizetype start = m_out.size();
        m_decoder.decode(m_bytes.data(), static_cast<qsizetype>(m_bytes.size()), m_bytesCodePage, m_out);
        m_bytes.clear();
        // A code page may map a byte to a control character; those are not text here either.
        qsizetype kept = start;
        for (qsizetype i = start; i < m_out.size(); ++i) {
            const QChar c = m_out.at(i);
            if (c.unicode() >= 0x20 || c.unicode() == u'\t') {
                if (kept != i) {
                    m_out[kept] = c;
                }
                ++kept;
            }
        }
        m_out.truncate(kept);
    }

    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos;
    bool m_done = false;

    GroupState m_state;
    std::vector<GroupState> m_stack;
    std::size_t m_overflow = 0;  // groups open beyond kMaxGroupDepth
    GroupState m_stateBeforeOverflow;
    int m_fallback = 0;  // fallback characters of the last \uN still to skip

    std::unordered_map<int, FontInfo> m_fonts;
    // -1 while no entry is open; charset, code page and name are then ignored.
    int m_fontBeingDefined = -1;
    std::string m_fontName;
    int m_defaultFont = -1;
    int m_documentCodePage = kWesternCodePage;
    bool m_fontsChanged = true;  // the last code page looked up may be out of date
    // The font and document code page for which m_codePage was looked up; a difference from the
    // current ones makes it stale.
    int m_codePageFont = -1;
    int m_codePageDocument = 0;
    int m_codePage = kWesternCodePage;

    std::vector<char> m_bytes;  // text bytes not yet decoded, all in m_bytesCodePage
    // Has a meaning only while m_bytes holds something.
    int m_bytesCodePage = kWesternCodePage;
    int m_pendingCells = 0;  // cell ends not yet written: each becomes a TAB before the next text
    CodePageDecoder m_decoder;
    QString m_out;
};

}  // namespace

bool rtfToPlainText(const QByteArray& rtf, QString& out) {
    const char* data = rtf.constData();
    const qsizetype size = rtf.size();
    qsizetype start = 0;
    while (start < size &&
           (data[start] == ' ' || data[start] == '\t' || data[start] == '\r' || data[start] == '\n')) {
        ++start;
    }
    static constexpr std::string_view kMagic = "{\\rtf";
    // The length is checked first, so the comparison cannot read past the end of the data.
    if (size - start < static_cast<qsizetype>(kMagic.size()) ||
        std::string_view(data + start, kMagic.size()) != kMagic) {
        out.clear();
        return false;
    }
    // `start` points at the "{" itself, not behind it: read() has to push that group, because its
    // closing is what ends the reading.
    RtfReader reader(data, size, start);
    out = reader.read();
    return true;
}

}  // namespace tomelet
