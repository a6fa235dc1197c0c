#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace tomelet {

// Text of a plain-text book file. The encoding comes from the byte order mark when there is one
// (UTF-8, UTF-16 LE or BE; the mark is not part of the text). Without one:
// - UTF-16 (LE or BE) when the bytes show it: an even number of bytes, a NUL in one byte of at least
//   half of the units and hardly ever in the other, as in text that is mostly ASCII;
// - UTF-8 when the bytes are valid UTF-8, and also when they are UTF-8 apart from a few damaged
//   places (fewer than one bad sequence in 10,000 bytes, and more well-formed multi-byte characters
//   than bad sequences): each bad sequence becomes one U+FFFD;
// - CP1252 otherwise (Latin-1 text reads the same, and the bytes 0x80-0x9F get their CP1252
//   meaning: 0x80 is the euro sign).
// Malformed parts of a file that has a mark become U+FFFD. Every line break (CR LF, lone LF, lone
// CR) comes out as CR LF. The bytes are decoded and their line breaks rewritten in one pass.
// When `stop` is given and turns true (another thread sets it), the decoding ends early and gives
// an empty text.
// When `beginning` is given and the text is longer than its `units`, `told` is called once, in the
// decoding thread, with the first `units` units of the text as soon as they are decoded (before
// the rest is): exactly the start of the text the call gives back. UTF-8 and CP1252 texts are told
// so; a UTF-16 text, and a marked UTF-8 text with damaged places, only come whole.
struct TextBeginning {
    qsizetype units = 0;
    std::function<void(QString)> told;
};
QString decodeText(const QByteArray& bytes, const std::atomic<bool>* stop = nullptr,
                   const TextBeginning* beginning = nullptr);

// The bytes of a text, read from the first in blocks: `read` fills `into` with up to `room` bytes
// and answers how many (0 at the end, -1 when the reading failed); `restart` goes back to the first
// byte (false when it cannot).
struct TextByteSource {
    std::function<qsizetype(char* into, qsizetype room)> read;
    std::function<bool()> restart;
};
class TextBytesCount;
// The text decodeText gives of the bytes of `source`, read twice in blocks: once to count them for the
// choice of their encoding and the size of their text, and once to decode them, so that the bytes
// are never held whole next to their text. (A text that is not UTF-8 is read whole the second time.)
// Should the bytes change between the two readings, the text is what the second reading decodes to in
// the encoding the first chose, as long as the first counted, and the beginning told is its start.
// nullopt when the reading failed or `stop` turned true.
std::optional<QString> decodeTextFrom(const TextByteSource& source, const std::atomic<bool>* stop = nullptr,
                                      const TextBeginning* beginning = nullptr);

// What the choice of a text's encoding and the exact size of its text rest on, counted as its bytes
// come in: a file is counted block by block while it is read, each block while it is fresh in the
// cache, so that the decoding can start as soon as the last block is in.
class TextBytesCount {
public:
    // The first `available` bytes of the text are at `data` (the same bytes as before, and more):
    // counts what can be counted of them. `data` may have moved since the last call.
    void bytesArrived(const char* data, qsizetype available) { count(data, available, 0, false); }

private:
    friend QString decodeText(const QByteArray&, TextBytesCount&, const std::atomic<bool>*,
                              const TextBeginning*);
    friend std::optional<QString> decodeTextFrom(const TextByteSource&, const std::atomic<bool>*,
                                                 const TextBeginning*);
    // Counts the bytes not counted yet of the `available` bytes at `window`, which starts at byte
    // `offset` of the text and holds the byte before the first not counted; with `last`, up to the end.
    void count(const char* window, qsizetype available, qsizetype offset, bool last);

    qsizetype m_counted = 0;       // bytes counted: the next sequence starts there
    qsizetype m_badSequences = 0;  // read as UTF-8 from the first byte
    qsizetype m_multiByteCharacters = 0;
    qsizetype m_units = 0;       // UTF-16 units of the text read as UTF-8
    qsizetype m_loneBreaks = 0;  // lone CR and lone LF bytes
    qsizetype m_nulEven = 0;     // NUL bytes at even offsets
    qsizetype m_nulOdd = 0;      // and at odd ones
};

// decodeText of `bytes`, whose first bytes `counted` has counted so far (bytesArrived).
QString decodeText(const QByteArray& bytes, TextBytesCount& counted, const std::atomic<bool>* stop = nullptr,
                   const TextBeginning* beginning = nullptr);

// The same text as decodeText, decoded in steps: first the whole text, then its line breaks
// rewritten (normaliseLineBreaks). The one-pass decoding is checked against it.
QString decodeTextInSteps(const QByteArray& bytes);

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF,
// no sequence cut short at the end).
bool isValidUtf8(const char* data, qsizetype size);

// The lines of a preference file, each decoded on its own: a line that is valid UTF-8 is UTF-8, any
// other line CP1252, so that a line an older program or an editor wrote in CP1252 costs the other
// lines nothing. A UTF-8 byte-order mark is dropped (also a repeated one); a file with a UTF-16 mark
// is decoded whole.
// Lines end at CR LF, a lone LF or a lone CR; a final line end starts no other line.
QStringList decodeTextLines(const QByteArray& bytes);

// The bytes of `lines` as the reader writes its files: each line in UTF-8, followed by CR LF.
// decodeTextLines gives back the same lines for any lines without CR or LF.
QByteArray encodeTextLines(const QStringList& lines);

// Rewrites every line break of `text` (CR LF, lone LF, lone CR) as CR LF.
void normaliseLineBreaks(QString& text);

}  // namespace tomelet
