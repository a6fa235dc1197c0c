#include "ui/opening/book_opening.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "core/opening/book_file_size.h"
#include "core/opening/book_formats.h"
#include "core/opening/copy_move_offer.h"
#include "core/opening/listed_book.h"
#include "core/opening/markup_conversion.h"
#include "core/opening/path_names.h"
#include "core/pages/open_book.h"
#include "core/pages/page_layout.h"
#include "core/shell/files.h"
#include "ui/base/reader_shell.h"
#include "ui/base/reader_texts.h"
#include "ui/base/shelf_links.h"
#include "ui/opening/move_copy_form.h"

namespace tomelet {

namespace {
// The hourglass for as long as it lives.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
}  // namespace

BookOpening::BookOpening(ReaderShell& shell, BookChoice& bookList, OpenBook& book)
    : m_shell(shell),
      m_bookList(bookList),
      m_book(book),
      m_moveCopyForm(std::make_unique<MoveCopyForm>(shell)) {}

BookOpening::~BookOpening() = default;

void BookOpening::OpenAndLoadABook() {
    const QString path = m_bookList.OfferBookList();
    if (path.isEmpty()) return;
    LoadChosenBook(path);
}

void BookOpening::OpenFromOutside(const QString& path) {
    ReaderState& state = m_shell.state();
    // Taken as "Browse Drive" takes a file: it must be readable, and the book open before is closed
    // without asking. A file the shelf lists opens as that book; the shelf is read afresh for it, as
    // the bookshelf reads it when it shows.
    if (!FileIsReadable(path)) {
        m_shell.prompts().message(kFileNotFound, MessageButtons::Ok, kMessageTitle);
        return;
    }
    state.CurrentFile = path;
    state.BookIsListed = false;
    m_shell.CloseCurrentBook(true);
    state.LastBookIndex = m_bookList.LoadBookListForm() - 1;
    if (m_shell.hasEnded()) return;
    LoadChosenBook(path);
}

bool BookOpening::takeListedBook(const QString& path) {
    ReaderState& state = m_shell.state();
    if (state.BookIsListed) return false;
    const size_t shelved =
        std::min(state.BookTable.size(), static_cast<size_t>(std::max(state.LastBookIndex + 1, 0)));
    const int row = shelfRowOfFile(
        {state.BookTable.begin(), state.BookTable.begin() + static_cast<ptrdiff_t>(shelved)}, path);
    if (row < 0) return false;
    state.BookIsListed = true;
    state.CurrentBookNumber = row;
    state.CurrentFile = state.BookTable[static_cast<size_t>(row)].path;
    return true;
}

void BookOpening::LoadChosenBook(const QString& chosenPath) {
    ReaderState& state = m_shell.state();
    state.CurrentFile = chosenPath;
    // A file the shelf lists, however its path is spelled (a link, "./"), is that book: it opens
    // with its title, bookmark and index, and is never offered for a move.
    takeListedBook(chosenPath);
    const QString path = state.CurrentFile;
    // Events run on the way to the pages (the offer, messages, the loading itself): no toolbar command,
    // a second opening above all, may start in the middle of this one. Every end of the opening sets
    // the buttons again.
    m_shell.DisableButtons();
    // A file far beyond any book is refused before anything reads, converts or copies it.
    if (bookFileTooLarge(path)) {
        tellTooLarge(path);
        endWithoutBook();
        return;
    }
    // The extension tells the kind of book; a file of no known kind opens as plain text when it reads
    // as text, and is refused otherwise.
    const BookKind kind = bookKindOf(path);
    if (!kind.format) {
        m_shell.prompts().message(kind.refusal, MessageButtons::Ok, kMessageTitle);
        endWithoutBook();
        return;
    }
    const BookFormat& format = *kind.format;
    state.FileKind = format.textKind;
    if (format.convert) {
        // A markup or EPUB book is converted into one text file in the book directory, which opens.
        m_shell.UpdateProcessLabel(QStringLiteral("Converting markup file to text"));
        // Another book of that name is never replaced: the text goes to a free name, given back here.
        QString textPath = convertedBookTextPath(format, state.CurrentFile, state.BookDir);
        if (!convertBook(format, state.CurrentFile, textPath)) {
            endWithoutBook();
            return;
        }
        state.CurrentFile = textPath;
        // The text may be the very file a row names (the same book converted before).
        takeListedBook(textPath);
    }
    if (!state.BookIsListed) {
        // A converted markup file lies in the book directory already and draws no question.
        QString newPath;
        const int result = OfferCopyMove(state.CurrentFile, newPath);
        if (m_shell.hasEnded()) return;
        if (result == CopiedIntoBookDir || result == MovedIntoBookDir) {
            // The name of the file really written, which may be a numbered one ("story-2").
            state.CurrentFile = newPath;
            QString told =
                QStringLiteral("'") + GetShortName(state.CurrentFile) + QStringLiteral("' has been ") +
                (result == CopiedIntoBookDir ? QStringLiteral("copied") : QStringLiteral("moved")) +
                QStringLiteral(" to ") + state.BookDir;
            if (!m_originalKeptBecause.isEmpty())
                told += QStringLiteral("\rThe original could not be deleted: ") + m_originalKeptBecause;
            m_shell.prompts().message(told, MessageButtons::Ok, QString());
        }
    }
    const WaitCursor hourglass;
    m_shell.UpdateProcessLabel(QStringLiteral("Opening Book"));
    const bool opened = SuccessfullyOpenedFile(state.CurrentFile, state.FileKind);
    if (m_shell.hasEnded()) return;
    if (opened) {
        m_shell.DisableButtons();
        emit bookTextLoaded();
        const BookEntry* book = state.BookIsListed ? state.bookAt(state.CurrentBookNumber) : nullptr;
        m_shell.ModifyUserInterface(ChangeWhat::NameInCaption, book && !book->title.isEmpty()
                                                                   ? book->title.trimmed()
                                                                   : state.CurrentFile);
        m_shell.UpdateProcessLabel(QStringLiteral("Formatting pages"));
        emit layOutBook(state.CurrentFile);
        if (m_shell.hasEnded()) return;
        if (state.BookIsListed) {
            state.IndexButtonFlag = false;
            m_shell.UpdateProcessLabel(QStringLiteral("Loading index"));
            emit previousIndexWanted();
            if (m_shell.hasEnded()) return;
            if (m_book.PageCount() > 2) m_shell.setButtonEnabled(ToolbarButton::Index, true);
        } else {
            state.IndexButtonFlag = true;
        }
    } else {
        // The shelf marked the book open before it was loaded; nothing is open after a failed load.
        state.BookIsOpen = false;
        m_shell.EnableButtons();
    }
    m_shell.UpdateProcessLabel(QString());
}

bool BookOpening::convertBook(const BookFormat& format, const QString& bookFileName, QString& newFileName) {
    const BookConversion conversion = format.convert(bookFileName, newFileName);
    if (!conversion.textPath.isEmpty()) newFileName = conversion.textPath;
    if (conversion.textWrite.failed) {
        m_shell.tellWriteFailure(conversion.textWrite);
        return false;
    }
    if (!conversion.message.isEmpty())
        m_shell.prompts().message(conversion.message, MessageButtons::Ok, kMessageTitle);
    return conversion.wroteText;
}

int BookOpening::OfferCopyMove(const QString& currentPath, QString& newPath) {
    m_originalKeptBecause.clear();
    const QString bookDir = m_shell.state().BookDir;
    if (liesInBookDir(currentPath, bookDir)) return NothingCopiedOrMoved;
    const CopyMoveChoice choice = m_moveCopyForm->offer();
    if (m_shell.hasEnded()) {
        newPath = currentPath;
        return NothingCopiedOrMoved;
    }
    const CopyMoveOutcome outcome = copyOrMoveIntoBookDir(currentPath, bookDir, choice);
    if (outcome.copy.failed)
        m_shell.prompts().message(
            QStringLiteral("Could not copy %1 to %2: %3\rThe book is opened where it is.")
                .arg(currentPath, bookDir, outcome.copy.error),
            MessageButtons::Ok, kMessageTitle);
    m_originalKeptBecause = outcome.deleteError;
    newPath = outcome.newPath;
    return outcome.result;
}

void BookOpening::endWithoutBook() {
    m_shell.CloseCurrentBook(true);
    m_shell.UpdateProcessLabel(QString());
}

void BookOpening::tellTooLarge(const QString& path) {
    m_shell.prompts().message(bookFileTooLargeText(path), MessageButtons::Ok, kMessageTitle);
}

bool BookOpening::SuccessfullyOpenedFile(const QString& path, int fileType) {
    // The file is read and decoded in a thread of its own while the window goes on: it repaints,
    // keeps the hourglass and takes a close; the toolbar stays as the opening set it.
    BookTextRead read;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    // The start of a long plain text, handed over by the reading as soon as it is decoded: the
    // first spread is shown of it while the rest is decoded.
    std::mutex beginningMutex;
    QString beginningText;
    std::atomic<bool> beginningReady{false};
    bool beginningTold = false;
    const TextBeginning beginning{kTextBeginning, [&](QString start) {
                                      const std::lock_guard lock(beginningMutex);
                                      beginningText = std::move(start);
                                      beginningReady.store(true, std::memory_order_release);
                                  }};
    std::thread reader([&read, &stop, &done, &beginning, path, kind = FileKindValue(fileType)] {
        read = readBookText(path, kind, &stop, &beginning);
        done.store(true, std::memory_order_release);
    });
    // The window's thread looks every few milliseconds whether the reading is over, or the program
    // ended meanwhile (its end leaves every event loop; a close that comes by another road is seen
    // here). Nothing of Qt's is called from the reading thread.
    QEventLoop waiting;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &waiting, [&] {
        if (done.load(std::memory_order_acquire) || m_shell.hasEnded()) {
            waiting.quit();
            return;
        }
        if (beginningReady.exchange(false, std::memory_order_acquire)) {
            QString start;
            {
                const std::lock_guard lock(beginningMutex);
                start = std::exchange(beginningText, QString());
            }
            beginningTold = true;
            emit textBeginningRead(start);
        }
    });
    watch.start(2);
    waiting.exec();
    watch.stop();
    // Ended while reading: the reading stops at its next step and the book is not opened.
    if (m_shell.hasEnded()) stop = true;
    reader.join();
    if (m_shell.hasEnded()) return false;
    const OpenBook::LoadResult loaded = m_book.take(std::move(read));
    if (loaded != OpenBook::LoadResult::Loaded && beginningTold) emit textBeginningWithdrawn();
    // A file that has grown past the limit since it was chosen, or a text that did in its conversion.
    if (loaded == OpenBook::LoadResult::TooLarge) tellTooLarge(path);
    if (loaded != OpenBook::LoadResult::Loaded) return false;
    m_shell.state().BookIsOpen = true;
    return true;
}

}  // namespace tomelet
