#pragma once

#include <QList>
#include <QPlainTextEdit>

#include "core/shell/reader_options.h"

class QAction;

namespace tomelet {

// A page of the open book (and the hidden measuring box, which must lay text out exactly as the
// pages do). The reader selects its text with the mouse (a double-click selects a word), selects the
// whole page with Ctrl+A and copies with Ctrl+C or the context menu; nothing typed, pasted, cut or
// dropped changes it, and it never scrolls: a page shows exactly its text, from its first line.
// There is no text cursor: the keys the box does not use (the arrows, Home, End, Page Up, Page
// Down, ...) go on to the window, which turns the pages with them; Tab moves the focus on.
//
// Its text stands inside a margin as a printed page's does (pageMargin()), and its lines are left
// aligned or justified (setJustified). A page's last line, its page number after an empty line,
// stands on the last whole line the box shows (on the grid of its line spacing), so that the numbers of a
// spread stand level whether a page's text ends at a line break or not. The document's layout places
// it, so the box paints, finds the cursor and hit-tests on it there; only where it stands moves, never
// the text.
class PageBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PageBox(QWidget* parent = nullptr);

    // The margin around a page's text, in pixels of a widget on a display of `logicalDpi` dots to the
    // inch: a sixth of an inch (16 pixels at 96 DPI), as a printed page keeps about its text.
    static int pageMargin(qreal logicalDpi);

    // Justified lines have both edges straight (a paragraph's last line stays as it is); otherwise
    // the lines are left aligned. Changes only where the text stands on its lines, never where
    // they break.
    void setJustified(bool justified);
    bool isJustified() const;

    // How far apart the page's lines stand, in hundredths of a line's room: 100 (single, as a plain
    // text edit stands them) to 150. Each line takes that much room, the extra above its text; a
    // page laid out for another spacing is laid out anew, its lines break where they did.
    // A box too low for the smallest page (two lines of text, the gap and the number, the line break
    // before, and a line's room to spare) at that spacing spaces its lines as far as that page fits:
    // lineSpacing() is the spacing the box lays its lines out with.
    void setLineSpacing(int percent);
    int lineSpacing() const;

    // The page's colours: its paper, its text (the page-number line too) and its selection. Day is
    // black on white with the desktop's selection colours.
    void setColours(ReaderOptions::PageColours colours);
    ReaderOptions::PageColours colours() const { return m_colours; }

    // The actions the context menu offers below Copy and Select All (not owned).
    void setMenuActions(const QList<QAction*>& actions) { m_menuActions = actions; }
    // The context menu at `pos` (viewport coordinates): Copy and Select All, then the menu actions.
    QMenu* createContextMenu(const QPoint& pos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    // The selection as plain text, without the soft hyphens of hyphenated pages.
    QMimeData* createMimeDataFromSelection() const override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void keepFirstLineOnTop();
    // Tells the document's layout the room the lines have, for the page-number line.
    void placePageNumberLine();
    // Lays the lines out at the spacing the box's size and font allow of the one chosen.
    void applyLineSpacing();
    int m_chosenSpacing = 100;

    Qt::Alignment m_ragged;
    ReaderOptions::PageColours m_colours = ReaderOptions::PageColours::Day;
    QList<QAction*> m_menuActions;
};

}  // namespace tomelet
