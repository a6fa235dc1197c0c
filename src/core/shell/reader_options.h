#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

#include "core/find/find_folding.h"
#include "core/shell/page_place.h"

namespace tomelet {

// The reader's own options, which go beyond its preference files. They are kept in a settings file of
// the reader's own (an INI file, "tomelet/tomelet.conf" in the XDG config directory), never in Book.prf,
// a book's preference file or LayOut.prf. Every option is off until the user turns it on, so that a
// fresh start behaves as a reader without them.
class ReaderOptions : public QObject {
    Q_OBJECT
public:
    enum class Option {
        JoinWrappedLines,      // the line breaks inside a paragraph of a hard-wrapped text become blanks
        JustifyLines,          // both edges of a page's lines straight
        HyphenateWords,        // long words may break at a line's end, with a hyphen, in the book's language
        OpenWhereLeftOff,      // a book opened again shows the spread it showed when it was closed
        KeepPlaceOnNewLayout,  // a resize or a font change shows the spread holding the text shown before
        NameChapterShown,      // the status line names the chapter for a few seconds when a spread of
                               // another chapter is shown
    };

    // The colours of the two pages: Day is black text on white pages (the default), Sepia dark brown
    // on cream, Night light grey on a dark page. The toolbar and the forms keep the desktop's colours.
    enum class PageColours { Day, Sepia, Night };

    // The options of the settings file `path`; defaultPath() for the user's own.
    explicit ReaderOptions(const QString& path = defaultPath(), QObject* parent = nullptr);

    // $XDG_CONFIG_HOME/tomelet/tomelet.conf (~/.config when the variable is not set), looked up anew
    // at each call.
    static QString defaultPath();
    QString path() const { return m_settings.fileName(); }

    bool isOn(Option option) const;
    // Turns the option on or off, writes the settings file and tells `changed` when it changed.
    void set(Option option, bool on);

    // Day when none is kept (or the kept value is not known).
    PageColours pageColours() const;
    // Keeps `colours`, writes the settings file and tells `pageColoursChanged` when they changed.
    void setPageColours(PageColours colours);

    // The find bar's choices: match case and whole words off, diacritics ignored, until changed.
    FindOptions findOptions() const;
    // Keeps `options` and writes the settings file.
    void setFindOptions(const FindOptions& options);
    // The line spacings the pages offer, in hundredths of a line: 100 (single, the default), 115,
    // 130 and 150.
    static constexpr int kLineSpacings[] = {100, 115, 130, 150};
    // 100 when none is kept (or the kept value is not one of kLineSpacings).
    int lineSpacing() const;
    // Keeps `percent` (one of kLineSpacings; another is not kept), writes the settings file and tells
    // `lineSpacingChanged` when it changed.
    void setLineSpacing(int percent);

    // Where the book at `bookPath` was when it was last closed (a count of characters of page text, as
    // a bookmark counts, with the mode of the pages it counts and its text position: see PagePlace);
    // a count of 0 when none is kept.
    PagePlace lastPlace(const QString& bookPath) const;
    // Keeps `place` (a count of 0 forgets it) for the book at `bookPath`.
    void setLastPlace(const QString& bookPath, const PagePlace& place);

    // The place that the bookmark of the book at `bookPath` stood for when it was placed: its count
    // (as the book's preference file keeps it), the mode of the pages it was placed in and its text
    // position (see PagePlace), so that a bookmark placed in one mode of "Join wrapped lines" lands on
    // the same text in the other. A count of 0 when none is kept. The preference file stays the
    // bookmark's own record: a kept place whose count is not the file's is another bookmark's.
    PagePlace bookmarkPlace(const QString& bookPath) const;
    // Keeps `place` (a count of 0 forgets it) for the book at `bookPath`.
    void setBookmarkPlace(const QString& bookPath, const PagePlace& place);

signals:
    void changed(ReaderOptions::Option option, bool on);
    void pageColoursChanged(ReaderOptions::PageColours colours);
    void lineSpacingChanged(int percent);

private:
    PagePlace placeIn(const QString& group, const QString& bookPath) const;
    void keepPlaceIn(const QString& group, const QString& bookPath, const PagePlace& place);

    mutable QSettings m_settings;
};

}  // namespace tomelet
