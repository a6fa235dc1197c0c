#include "core/opening/markup_conversion.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstring>

#include "core/opening/free_book_path.h"
#include "core/opening/path_names.h"
#include "core/opening/text_decoding.h"
#include "core/shell/files.h"

namespace tomelet {

namespace {

constexpr std::array<QLatin1StringView, 2> kHiddenElements = {QLatin1StringView("style"),
                                                              QLatin1StringView("script")};

// True when `line` holds the tag name `name` (any letter case) at `at`, ended by a blank, "/", ">" or
// the end of the line: "<style>" and "<style type=...>" name the element, "<styles>" does not.
bool hasTagNameAt(const QString& line, qsizetype at, QLatin1StringView name) {
    if (at < 0 || line.size() - at < name.size()) return false;
    if (QStringView(line).sliced(at, name.size()).compare(name, Qt::CaseInsensitive) != 0) return false;
    const qsizetype after = at + name.size();
    if (after == line.size()) return true;
    const QChar c = line[after];
    return c == u'>' || c == u'/' || c.isSpace();
}

// The column of the first end tag "</name" at or after `from`, or -1.
qsizetype endTagFrom(const QString& line, qsizetype from, QLatin1StringView name) {
    for (qsizetype at = line.indexOf(u"</", from); at >= 0; at = line.indexOf(u"</", at + 2)) {
        if (hasTagNameAt(line, at + 2, name)) return at;
    }
    return -1;
}

}  // namespace

QString removeMarkupTags(const QString& line) {
    if (line.contains(u"<!")) return QString();
    const QChar* chars = line.constData();
    const qsizetype size = line.size();
    QString out;
    qsizetype kept = 0;   // the text before this column is settled: copied to `out` or removed
    qsizetype open = -1;  // the last "<" since then: the start of the tag that the next ">" closes
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        if (c == u'<') {
            open = i;
        } else if (c == u'>') {
            if (open < 0) break;
            if (out.isNull()) out.reserve(size);
            out.append(chars + kept, open - kept);
            kept = i + 1;
            open = -1;
        }
    }
    if (kept == 0) return line;
    out.append(chars + kept, size - kept);
    return out;
}

std::vector<HiddenSpan> styleAndScriptSpans(const QStringList& lines) {
    enum class State { Text, Comment, StartTag, Content, EndTag };
    State state = State::Text;
    QLatin1StringView name;
    HiddenSpan span;
    std::vector<HiddenSpan> spans;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString& line = lines[k];
        qsizetype i = 0;
        bool lineDone = false;
        while (!lineDone) {
            switch (state) {
                case State::Text: {
                    const qsizetype at = line.indexOf(u'<', i);
                    if (at < 0) {
                        lineDone = true;
                    } else if (QStringView(line).sliced(at).startsWith(u"<!--")) {
                        state = State::Comment;
                        i = at + 4;
                    } else {
                        i = at + 1;
                        for (const QLatin1StringView element : kHiddenElements) {
                            if (hasTagNameAt(line, at + 1, element)) {
                                name = element;
                                span = HiddenSpan{k, at, 0, 0};
                                state = State::StartTag;
                                i = at + 1 + element.size();
                                break;
                            }
                        }
                    }
                    break;
                }
                case State::Comment: {
                    const qsizetype at = line.indexOf(u"-->", i);
                    if (at < 0) {
                        lineDone = true;
                    } else {
                        state = State::Text;
                        i = at + 3;
                    }
                    break;
                }
                case State::StartTag: {
                    const qsizetype at = line.indexOf(u'>', i);
                    if (at < 0) {
                        lineDone = true;
                    } else {
                        // "<script src=... />" has nothing inside it: nothing to hide.
                        state = at > 0 && line[at - 1] == u'/' ? State::Text : State::Content;
                        i = at + 1;
                    }
                    break;
                }
                case State::Content: {
                    const qsizetype at = endTagFrom(line, i, name);
                    if (at < 0) {
                        lineDone = true;
                    } else {
                        state = State::EndTag;
                        i = at + 2 + name.size();
                    }
                    break;
                }
                case State::EndTag: {
                    const qsizetype at = line.indexOf(u'>', i);
                    if (at < 0) {
                        lineDone = true;
                    } else {
                        span.lastLine = k;
                        span.endColumn = at + 1;
                        spans.push_back(span);
                        state = State::Text;
                        i = at + 1;
                    }
                    break;
                }
            }
        }
    }
    return spans;
}

QStringList markupToTextLines(const QStringList& lines) {
    const std::vector<HiddenSpan> spans = styleAndScriptSpans(lines);
    QStringList text;
    text.reserve(lines.size());
    size_t s = 0;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString& line = lines[k];
        QString result;
        if (s < spans.size() && spans[s].firstLine <= k) {
            // What lies outside the elements that cover part or all of this line.
            QString outside;
            qsizetype pos = 0;
            while (s < spans.size() && spans[s].firstLine <= k) {
                const HiddenSpan& span = spans[s];
                const qsizetype from = span.firstLine == k ? span.firstColumn : 0;
                outside += QStringView(line).sliced(pos, from - pos);
                if (span.lastLine != k) {
                    pos = line.size();
                    break;
                }
                pos = span.endColumn;
                ++s;
            }
            outside += QStringView(line).sliced(pos);
            result = removeMarkupTags(outside);
        } else {
            result = removeMarkupTags(line);
        }
        if (!result.isEmpty()) text.append(result);
    }
    return text;
}

QString convertedTextPath(const QString& markupPath, const QString& bookDir) {
    return bookDir + GetShortName(markupPath) + QStringLiteral(".txt");
}

MarkupConversion convertMarkupFile(const QString& oldFileName, const QString& newFileName) {
    MarkupConversion result;
    QFile file(oldFileName);
    if (QFileInfo(oldFileName).isDir()) {
        result.error = QString::fromLocal8Bit(std::strerror(EISDIR));
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    file.close();

    QStringList lines = splitTextLines(decodeText(bytes));
    result.markupLines = lines.size();
    result.outcome = MarkupConversionOutcome::Converted;
    if (lines.size() > kMarkupLineStore) {
        lines.resize(kMarkupLineStore);
        result.outcome = MarkupConversionOutcome::ConvertedInPart;
    }
    const QStringList text = markupToTextLines(lines);

    // Another book that stands at the text file's name is never replaced: a free numbered name is
    // taken instead. A file there that holds this very text already is kept as it is.
    const QByteArray textBytes = textFileBytes(text);
    result.textPath =
        freeBookPath(newFileName, [&](const QString& path) { return fileHoldsBytes(path, textBytes); });
    QString error;
    if (result.textPath.isEmpty()) {
        result.textPath = newFileName;
        error = QStringLiteral("Every name for it in the book directory is taken.");
    }
    if (!error.isEmpty() ||
        (!QFileInfo::exists(result.textPath) && !writeFileWhole(result.textPath, textBytes, &error))) {
        result.outcome = MarkupConversionOutcome::TextUnwritable;
        result.error = error;
        return result;
    }
    result.textLines = text.size();
    return result;
}

}  // namespace tomelet
