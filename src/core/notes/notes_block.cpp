/*
 * Extracts the notes from the lines of a preference file and builds the new lines for a save,
 * without touching the disk. Reading is lenient and falls back to whatever markers it finds, while
 * writing goes ahead only with a well-formed block. withSummary builds on withNotes, so a refusal
 * there stops the whole edit before a title or font line changes.
 */
#include "core/notes/notes_block.h"

#include "core/notes/bookmark.h"
#include "core/shelf/book_prf_file.h"
#include "core/shell/files.h"

namespace tomelet {

QStringList noteLines(const QStringList& lines) {
    if (const auto block = notesBlockOf(lines)) return lines.mid(block->begin, block->end - block->begin);
    const qsizetype startLine = findMarker(lines, kNotesStart);
    const qsizetype begin = startLine >= 0 ? startLine + 1 : 8;
    if (begin >= lines.size()) return {};
    qsizetype end = findMarker(lines, kNotesEnd, begin);
    if (end < 0) end = findMarker(lines, kIndexWords, begin);
    if (end < 0) end = lines.size();
    return lines.mid(begin, end - begin);
}

QString noteText(const QStringList& lines) { return noteLines(lines).join(QStringLiteral("\r\n")); }

QStringList noteTextLines(const QString& text) { return splitTextLines(text, true); }

bool canStoreNoteLine(const QString& line) {
    return !isMarker(line, kNotesEnd) && !isMarker(line, kIndexWords) && !isMarker(line, kIndexEnd);
}

std::optional<QString> unstorableNoteLine(const QString& text) {
    // The text is split by the same function withNotes writes with, so the lines checked are
    // exactly the lines stored.
    for (const QString& line : noteTextLines(text))
        if (!canStoreNoteLine(line)) return line;
    return std::nullopt;
}

bool canStoreNoteText(const QString& text) { return !unstorableNoteLine(text); }

std::optional<QStringList> withNotes(const QStringList& lines, const QString& text) {
    const auto block = notesBlockOf(lines);
    if (!block || !canStoreNoteText(text)) return std::nullopt;
    QStringList out = lines.mid(0, 7);
    out.append(kNotesStart);
    out += noteTextLines(text);
    out.append(kNotesEnd);
    // block->end is the old "Notes End:" line; it is skipped because a new one has just been
    // appended.
    out += lines.mid(block->end + 1);
    return out;
}

SummaryInfo readSummary(const QStringList& lines) {
    return {prfLineValue(lines, 1), prfLineValue(lines, 2), prfLineValue(lines, 5),
            prfLineValue(lines, 6), bookmarkValue(lines),   noteText(lines)};
}

std::optional<QStringList> withSummary(const QStringList& lines, const SummaryEdit& edit) {
    auto out = withNotes(lines, edit.notes);
    if (!out) return std::nullopt;
    // withNotes has kept lines 1 to 7 of a well-formed block.
    (*out)[0] = QStringLiteral("Title = ") + oneLine(edit.title);
    (*out)[1] = QStringLiteral("Author = ") + oneLine(edit.author);
    (*out)[4] = QStringLiteral("Font = ") + oneLine(edit.fontFace);
    (*out)[5] = QStringLiteral("FontSize = ") + oneLine(edit.fontSize);
    if (edit.clearBookmark) {
        // The bookmark line that remains after the rewritten lines (line 7 in a well-formed file).
        const qsizetype at = bookmarkLineIndex(*out);
        if (at >= 0) (*out)[at] = QStringLiteral("Bookmark = 0");
    }
    return out;
}

}  // namespace tomelet
