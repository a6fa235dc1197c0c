#pragma once

#include <QString>
#include <memory>

namespace tomelet {

// One line of a paragraph: the offset of its first character in the paragraph and the room it takes
// in the box (its height with the leading, in the box's own unit).
struct BrokenLine {
    qsizetype start = 0;
    qreal room = 0;
    bool operator==(const BrokenLine&) const = default;
};

// Breaks one paragraph (text between two line breaks) into the lines a page box shows, a line at a
// time, as the platform's text layout wraps it. A breaker is used by one thread at a time.
class LineBreaker {
public:
    virtual ~LineBreaker() = default;

    // Told that the paragraphs of `paragraphs` (text with its line breaks) come next, each not
    // empty, one after another, each given to start() as a string that shares its characters: a
    // breaker may get ready for all of them at once. The text stays alive and unchanged until
    // they are broken or prepare() is called again. A paragraph given otherwise is broken as usual.
    virtual void prepare(QStringView paragraphs) { (void)paragraphs; }
    // Starts on `paragraph`: text without line breaks, not empty. It stays alive and unchanged until
    // finish().
    virtual void start(const QString& paragraph) = 0;
    // The paragraph's next line; false when it has no more.
    virtual bool nextLine(BrokenLine& line) = 0;
    // Ends the paragraph begun by start().
    virtual void finish() = 0;
    // The room an empty line takes: the unit in which the box counts its lines.
    virtual qreal emptyLineRoom() const = 0;
    // A breaker that breaks every paragraph exactly as this one does and shares nothing with it, so
    // that it can be used on another thread while this one goes on here. Made on this one's thread.
    virtual std::unique_ptr<LineBreaker> copy() const = 0;
    // A breaker that breaks every paragraph exactly as this one does, for this same thread, used
    // alongside this one: it may share what this thread has loaded for this one (its fonts).
    virtual std::unique_ptr<LineBreaker> copyForThisThread() const { return copy(); }
};

}  // namespace tomelet
