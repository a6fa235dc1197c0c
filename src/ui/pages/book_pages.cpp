#include "ui/pages/book_pages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QThreadPool>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "core/contents/book_chapters.h"
#include "core/notes/bookmark.h"
#include "core/pages/background_release.h"
#include "core/pages/event_beat.h"
#include "core/pages/line_joining.h"
#include "core/pages/open_book.h"
#include "core/pages/page_layout.h"
#include "core/pages/page_places.h"
#include "core/pages/threaded_page_layout.h"
#include "core/shell/reader_options.h"
#include "core/shell/rounding.h"
#include "ui/base/bookmark_places.h"
#include "ui/base/prompts.h"
#include "ui/base/reader_shell.h"
#include "ui/base/reader_texts.h"
#include "ui/pages/page_metrics.h"
#include "ui/pages/page_slider.h"
#include "ui/pages/text_layout_box.h"
#include "ui/pages/turn_arrow.h"

namespace tomelet {

namespace {

// Connects the engine to the window: shows the first spread as soon as it exists, turns to the
// bookmark one page after it is found, and lets events run and counts the pages in the label on a
// clock (and at once after a spread was shown), not after every page: each run of the events costs a
// round trip to the display and a repaint.
class WindowLayoutHooks : public PageLayoutHooks {
public:
    WindowLayoutHooks(BookPages& pages, std::function<void()> progress, std::function<bool()> stopRequested)
        : m_pages(pages), m_progress(std::move(progress)), m_stopRequested(std::move(stopRequested)) {}

    void pageMade(int pageCount, int target) override {
        if (target > 0 && !turned) {
            m_pages.DisplayPages(target);
            turned = true;
            m_beat.urgent();
        }
        if (pageCount == 2) {
            m_pages.DisplayPages(1);
            m_beat.urgent();
        }
    }
    bool letEventsRun() override {
        if (m_beat.due()) {
            m_progress();
            QCoreApplication::processEvents();
            m_beat.ran();
        }
        return !m_stopRequested();
    }

    bool turned = false;

private:
    BookPages& m_pages;
    std::function<void()> m_progress;
    std::function<bool()> m_stopRequested;
    EventBeat m_beat;
};

// Lets events run on the clock while a layout looks for a bookmark's text, and stops it when asked.
class SearchHooks : public PageLayoutHooks {
public:
    explicit SearchHooks(std::function<bool()> stopRequested) : m_stopRequested(std::move(stopRequested)) {}
    void pageMade(int, int) override {}
    bool letEventsRun() override {
        if (m_beat.due()) {
            QCoreApplication::processEvents();
            m_beat.ran();
        }
        return !m_stopRequested();
    }

private:
    std::function<bool()> m_stopRequested;
    EventBeat m_beat;
};

int leftHandPage(int v) {
    if (v % 2 == 0) --v;
    return v <= 0 ? 1 : v;
}

// Whether the spread `left` of `book`'s pages shows `place`: its count in the mode it was counted
// in, else its text position (not known: no).
bool spreadShows(const PagePlace& place, const OpenBook& book, int left) {
    const int count = book.PageCount();
    const std::vector<QString>& pages = book.Pages();
    if (place.count <= 0 || left < 1 || left > count || size_t(count) > pages.size()) return false;
    const LaidOutText& laidOut = book.laidOutText();
    const qint64 before = bookmarkTotal(pages, left - 1);
    if (place.joined == laidOut.joined)
        return before < place.count && place.count <= bookmarkTotal(pages, std::min(left + 1, count));
    if (place.textPosition < 0) return false;
    const auto ownStart = [&](int page) -> qint64 {
        const qsizetype at = textStartOfPageCount(pages, bookmarkTotal(pages, page - 1) + 1, laidOut.length);
        return laidOut.joined && laidOut.map ? laidOut.map->originalOffset(at) : at;
    };
    return ownStart(left) <= place.textPosition &&
           (left + 2 > count || place.textPosition < ownStart(left + 2));
}

// One notch of a mouse wheel.
constexpr int kWheelNotch = 120;

}  // namespace

BookPages::BookPages(ReaderShell& shell, OpenBook& book, BookmarkPlaces& bookmarks,
                     const PageControls& controls, const ReaderOptions* options, QObject* parent)
    : QObject(parent),
      m_shell(shell),
      m_book(book),
      m_bookmarks(bookmarks),
      m_c(controls),
      m_options(options) {
    for (int i = 0; i < 2; ++i) {
        connect(m_c.turnPage[static_cast<size_t>(i)], &TurnArrow::clicked, this,
                [this, i] { TurnPageClick(i); });
        m_c.page[static_cast<size_t>(i)]->viewport()->installEventFilter(this);
        m_c.page[static_cast<size_t>(i)]->viewport()->setMouseTracking(true);
    }
    connect(m_c.pageSlider, &PageSlider::mouseDown, this, &BookPages::PageSliderMouseDown);
    connect(m_c.pageSlider, &PageSlider::mouseMove, this, &BookPages::PageSliderMouseMove);
    connect(m_c.pageSlider, &PageSlider::mouseUp, this, &BookPages::PageSliderMouseUp);
    connect(m_c.pageSlider, &PageSlider::keyDown, this, &BookPages::PageSliderKeyDown);
    connect(m_c.pageSlider, &PageSlider::pageRequested, this, [this](int page) {
        const int count = m_book.PageCount();
        if (count > 0) goToSpread(leftHandPage(std::clamp(page, 1, count)));
    });
}

// ---- layout ----

bool BookPages::layoutRunning() const { return m_book.layoutRunning(); }

void BookPages::GetPageDim(int& lines, QString& spaces) {
    m_c.heightTestLabel->setText(QStringLiteral("ABCDE"));
    const int lineHeight = m_c.heightTestLabel->sizeHint().height();
    // The rounded count of lines less four, unless that is more than the visible page shows.
    lines = pageLineBudget(*m_c.page[0], lineHeight);

    // Blanks in front of the page number until "10" with them is at least half a page wide.
    const QFontMetricsF metrics(m_c.widthTestLabel->font());
    // A float, as the share has always been held: half a whole pixel count is exact in one, nothing rounds.
    const double half = static_cast<float>(m_c.page[0]->width() / 2.0);
    QString sample = QStringLiteral("10");
    const double blank = metrics.horizontalAdvance(u' ');
    while (metrics.horizontalAdvance(sample) < half && blank > 0) {
        sample += u' ';
        spaces += u' ';
    }
    m_c.widthTestLabel->setText(sample);
}

void BookPages::LoadPageArray() {
    if (m_book.layoutRunning()) {
        // A layout is running and lets events run: it starts over once it sees this.
        m_layoutAgain = true;
        return;
    }
    ReaderState& state = m_shell.state();
    m_book.setLayoutRunning(true);
    do {
        m_layoutAgain = false;
        m_shell.DisableButtons();
        // A page number shown by the slider's hint belongs to the layout that is going away.
        hideGotoHint();
        // A spread made of the beginning of this text stays until the layout shows its own first one.
        if (!std::exchange(m_beginningShown, false))
            for (QPlainTextEdit* page : m_c.page) page->clear();
        m_c.pageSlider->hide();

        QString spaces;
        GetPageDim(state.LinesPerPage, spaces);
        m_book.pageCountStore() = 0;

        QString text = m_book.text();
        const qsizetype before = text.size();
        const bool join = joinsLines();
        // The text of the last layout may be the last hold on the text of a book closed since.
        releaseInBackground(m_book.laidOutText().own);
        releaseInBackground(m_book.laidOutText());
        if (join) {
            // The book keeps its own text (with its line-feed runs collapsed, as a layout of it
            // collapses them); the pages are made of its joined text.
            text = textAsLaidOut(text);
            if (text.size() != before) m_book.setText(text);
            const std::shared_ptr<const JoinedText> joined = joinedTextOf(text);
            m_book.laidOutText().joined = true;
            m_book.laidOutText().map = std::shared_ptr<const LineJoinMap>(joined, &joined->map);
            m_book.laidOutText().own = text;
            text = joined->text;
        } else {
            m_book.laidOutText().own = textAsLaidOut(text);
        }
        if (hyphenates()) {
            // As with the joining, the book keeps its own text; the pages are made of it (or of its
            // joined text) with soft hyphens put in.
            if (!join) {
                text = m_book.laidOutText().own;
                if (text.size() != before) m_book.setText(text);
            }
            const std::optional<std::shared_ptr<const HyphenatedText>> made = hyphenatedText(text);
            if (!made) {
                if (m_shell.hasEnded()) break;
                continue;
            }
            if (const std::shared_ptr<const HyphenatedText>& hyphenated = *made) {
                m_book.laidOutText().hyphenated = true;
                m_book.laidOutText().hyphens =
                    std::shared_ptr<const SoftHyphenMap>(hyphenated, &hyphenated->map);
                m_book.laidOutText().language = m_hyphenation.language();
                text = hyphenated->text;
            }
        }
        m_book.laidOutText().length = text.size();
        TextLayoutBox box = pageMeasuringBox(*m_c.page[2], *m_c.page[0], TextLayoutBox::Breaking::WordWidths);
        // The place the book was left at, when it is to open there, else its bookmark (or page 1).
        std::optional<PageTarget> left;
        if (m_openAt.count > 0) {
            left = targetOfPlace(m_openAt, box, state.LinesPerPage, spaces, true);
            // The text changed and the place's words are gone from it: the book opens as it would
            // without a place, and says so.
            if (!left && !m_layoutAgain && !m_shell.hasEnded()) {
                m_openAt = PagePlace();
                tellTextChanged(state.BookIsListed && m_bookmarks.GetBookMark(state.CurrentBookNumber) > 0
                                    ? QStringLiteral("it was last read, and the words it was left at are not "
                                                     "in it any more: it opens at its bookmark.")
                                    : QStringLiteral("it was last read, and the words it was left at are not "
                                                     "in it any more: it opens at its first page."));
            }
        }
        const PageTarget place = left                 ? *left
                                 : state.BookIsListed ? bookmarkTarget(box, state.LinesPerPage, spaces)
                                                      : PageTarget();
        if (m_layoutAgain || m_shell.hasEnded()) {
            if (m_shell.hasEnded()) break;
            continue;
        }
        // Paragraphs are line-broken ahead in worker threads; the pages are those of one thread.
        ThreadedPageLayoutEngine engine(box, m_book.pageStore(), m_book.pageCountStore());
        // Closing the window, or a request for another layout, ends this one at its next page.
        WindowLayoutHooks hooks(
            *this,
            [this] {
                if (m_book.PageCount() >= 2) m_c.pageLabel->show();
                if (m_book.PageCount() > 2) updateArrows(m_book.CurrentPage());
                setPageLabelText();
                updateSliderMarker();
            },
            [this] { return m_layoutAgain || m_shell.hasEnded(); });
        const bool finished = engine.run(text, state.LinesPerPage, spaces, place, hooks);
        if (m_shell.hasEnded()) break;
        m_book.laidOutText().length = text.size();
        if (!join && !m_book.laidOutText().hyphenated && text.size() != before) m_book.setText(text);
        if (!finished) continue;

        if (m_book.PageCount() <= 2) {
            DisplayPages(1);
        } else {
            if (engine.targetPage() > 0 && !hooks.turned) DisplayPages(engine.targetPage());
            m_c.pageSlider->show();
            // The clock may have last counted the pages a little before the end.
            m_c.pageLabel->show();
            updateArrows(m_book.CurrentPage());
        }
        updateSliderMarker();
        setPageLabelText();
        m_shell.EnableButtons();
        if (m_shell.hasEnded()) break;
        // Off and on again: a left page holding the keyboard focus gives it up (Qt does not give it back).
        m_c.page[0]->setEnabled(false);
        m_c.page[0]->setEnabled(true);
        if (!m_layoutAgain) m_book.layoutMade();
    } while (m_layoutAgain && !m_shell.hasEnded());
    m_book.setLayoutRunning(false);
    m_openAt = PagePlace();
}

void BookPages::showBeginning(const QString& beginning) {
    // Pieces of the beginning are those of the whole text only while each is whole, and a text
    // that long is laid out as it stands (no line-feed runs collapsed).
    if (beginning.size() < kTextBeginning || beginning.size() % kPieceSize != 0) return;
    if (m_book.layoutRunning() || m_shell.hasEnded() || joinsLines() || hyphenates()) return;
    // Meanwhile the pages are being made, for everyone who asks (find, the index, the bookmark).
    m_book.setLayoutRunning(true);
    m_layoutAgain = false;
    QString spaces;
    int lines = 0;
    GetPageDim(lines, spaces);
    TextLayoutBox box = pageMeasuringBox(*m_c.page[2], *m_c.page[0]);
    std::vector<QString> pages;
    int count = 0;
    PageLayoutEngine engine(box, pages, count);
    // Stops once the first spread is made (or when the window closes or wants another layout).
    class FirstSpread : public PageLayoutHooks {
    public:
        explicit FirstSpread(std::function<bool()> stop) : m_stop(std::move(stop)) {}
        void pageMade(int pageCount, int) override { m_made = pageCount >= 2; }
        bool letEventsRun() override {
            if (m_made) return false;
            if (m_beat.due()) {
                QCoreApplication::processEvents();
                m_beat.ran();
            }
            return !m_stop();
        }

    private:
        std::function<bool()> m_stop;
        EventBeat m_beat;
        bool m_made = false;
    } hooks([this] { return m_layoutAgain || m_shell.hasEnded(); });
    QString text = beginning;
    // Ran to its end: the beginning ran out before the first spread was cut, and its last page is
    // not one of the whole text's.
    const bool ranOut = engine.run(text, lines, spaces, PageTarget(), hooks);
    if (!ranOut && count >= 2 && !m_layoutAgain && !m_shell.hasEnded()) {
        releaseInBackground(m_book.pageStore());
        m_book.setPages(std::move(pages), 2);
        m_c.pageLabel->hide();
        m_c.pageSlider->hide();
        DisplayPages(1);
        m_beginningShown = !m_shell.hasEnded();
    }
    m_book.setLayoutRunning(false);
}

bool BookPages::joinsLines() const {
    return m_options && m_options->isOn(ReaderOptions::Option::JoinWrappedLines) &&
           m_shell.state().FileKind == PlainTextKind;
}

bool BookPages::hyphenates() const {
    return m_options && m_options->isOn(ReaderOptions::Option::HyphenateWords);
}

std::optional<Hyphenation> BookPages::hyphenationOffThread(const QString& text) {
    struct Job {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        QString declared;
        Hyphenation made;
    };
    const auto job = std::make_shared<Job>();
    job->declared = m_book.language();
    const bool known = m_book.languageKnown();
    const QString textPath = m_shell.state().CurrentFile;
    const QString storeDir = known ? QString() : chapterStoreDir();
    QThreadPool::globalInstance()->start([job, text, known, textPath, storeDir, kept = m_hyphenation.kept()] {
        QString declared = known ? job->declared : storedLanguageOf(storeDir, textPath);
        Hyphenation made = hyphenate(text, declared, kept);
        const std::lock_guard<std::mutex> guard(job->lock);
        job->declared = std::move(declared);
        job->made = std::move(made);
        job->done = true;
        job->ended.notify_all();
    });
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(job->lock);
            if (job->ended.wait_for(guard, std::chrono::milliseconds(2), [&] { return job->done; })) break;
        }
        QCoreApplication::processEvents();
        if (m_layoutAgain || m_shell.hasEnded()) return std::nullopt;
    }
    const std::lock_guard<std::mutex> guard(job->lock);
    if (!known) m_book.setLanguage(job->declared);
    return std::move(job->made);
}

std::optional<std::shared_ptr<const HyphenatedText>> BookPages::hyphenatedText(const QString& text) {
    if (!m_book.languageKnown() || !m_hyphenation.holds(text, m_book.language())) {
        std::optional<Hyphenation> made = hyphenationOffThread(text);
        if (!made) return std::nullopt;
        m_hyphenation.keep(text, m_book.language(), std::move(*made));
    }
    return m_hyphenation.of(text, m_book.language());
}

std::shared_ptr<const JoinedText> BookPages::joinedTextOf(const QString& text) {
    const bool same = m_joined && m_joinSource.size() == text.size() &&
                      (m_joinSource.constData() == text.constData() || m_joinSource == text);
    if (!same) {
        m_joined = std::make_shared<const JoinedText>(joinWrappedLines(text));
        m_joinSource = text;
    }
    return m_joined;
}

std::optional<PageTarget> BookPages::targetOfPlace(PagePlace& place, LineBox& box, int linesPerPage,
                                                   const QString& spaces, bool byText) {
    if (place.count <= 0) return PageTarget();
    const bool throughText = byText || !isModeOf(place, m_book.laidOutText());
    if (throughText && place.textPosition >= 0 && !isTextOf(place, m_book.laidOutText().own)) {
        // The book's text is not the one the place was kept in: its position says nothing any more,
        // the words it began with are looked for, nearest to where they stood.
        const qsizetype found = findWords(m_book.laidOutText().own, place.words, place.textPosition);
        if (found >= 0) {
            place.textPosition = found;
            place = withTextOf(place, m_book.laidOutText().own);
            return pageTargetFor(place, m_book.laidOutText(), true);
        }
        if (byText) return std::nullopt;
        // A bookmark: its count is what stands, found in the pages of the mode it was placed in.
        tellTextChanged(
            QStringLiteral("its bookmark was placed, and the words the bookmark stood at are not in "
                           "it any more: it opens where the bookmark's count of page characters "
                           "falls."));
        place = PagePlace{place.count, place.joined, -1, -1, {}, {}, place.hyphenated};
    }
    if (const std::optional<PageTarget> target = pageTargetFor(place, m_book.laidOutText(), byText))
        return *target;
    // A place of the other mode whose text is not known (a bookmark of a reader that kept no more
    // than its count): the pages of its own mode are made up to it, as a layout in that mode would
    // make them, to find its text.
    QString own = m_book.laidOutText().own;
    std::shared_ptr<const JoinedText> joined;
    if (place.joined) {
        joined = joinedTextOf(own);
        own = joined->text;
    }
    std::shared_ptr<const HyphenatedText> hyphenated;
    if (place.hyphenated) {
        // Made apart from the layout's own, which stays as it is.
        std::optional<Hyphenation> made = hyphenationOffThread(own);
        // Stopped: this layout starts over or ends, and the count stands in meanwhile.
        if (!made) return PageTarget::ofCount(place.count);
        hyphenated = made->text;
        if (hyphenated) own = hyphenated->text;
    }
    SearchHooks hooks([this] { return m_layoutAgain || m_shell.hasEnded(); });
    qsizetype position = textPositionByLayout(box, own, linesPerPage, spaces, place.count, hooks);
    // Stopped: this layout starts over or ends, and the count stands in meanwhile.
    if (position < 0) return PageTarget::ofCount(place.count);
    if (hyphenated) position = hyphenated->map.originalOffset(position);
    place.textPosition = joined ? joined->map.originalOffset(position) : position;
    place = withTextOf(place, m_book.laidOutText().own);
    return pageTargetFor(place, m_book.laidOutText()).value_or(PageTarget::ofCount(place.count));
}

void BookPages::tellTextChanged(const QString& since) {
    m_shell.prompts().message(
        QFileInfo(m_shell.state().CurrentFile).fileName() + QStringLiteral(" has changed since ") + since,
        MessageButtons::Ok, kMessageTitle);
}

PageTarget BookPages::bookmarkTarget(LineBox& box, int linesPerPage, const QString& spaces) {
    const int book = m_shell.state().CurrentBookNumber;
    PagePlace place = m_bookmarks.bookmarkPlace(book);
    const PagePlace known = place;
    const PageTarget target =
        targetOfPlace(place, box, linesPerPage, spaces, false).value_or(PageTarget::ofCount(place.count));
    // A text position found (or found again in a changed text) is kept for the next layouts.
    if (place != known) m_bookmarks.keepBookmarkPlace(book, place);
    return target;
}

void BookPages::hyphenationSwitched() {
    if (!m_shell.state().BookIsOpen || m_shell.hasEnded()) return;
    LaidOutText& laidOut = m_book.laidOutText();
    const QString& before = laidOut.joined && m_joined ? m_joined->text : laidOut.own;
    // A text without patterns for its language gets no soft hyphen: known without loading any.
    const bool patterns =
        !m_book.languageKnown() ||
        !Hyphenator::dictionaryPath(hyphenationLanguage(before, m_book.language())).isEmpty();
    if (!m_book.layoutRunning()) {
        if (!patterns || m_hyphenation.holds(before, m_book.language())) {
            // A text that gets no soft hyphen (no patterns for its language, no long words) is its
            // own hyphenated text: its pages stay as they are.
            const std::shared_ptr<const HyphenatedText> hyphenated =
                patterns && (hyphenates() || laidOut.hyphenated) ? m_hyphenation.of(before, m_book.language())
                                                                 : nullptr;
            if (!hyphenated || hyphenated->map.isIdentity()) {
                laidOut.hyphenated = hyphenates() && hyphenated;
                laidOut.hyphens = laidOut.hyphenated
                                      ? std::shared_ptr<const SoftHyphenMap>(hyphenated, &hyphenated->map)
                                      : nullptr;
                return;
            }
        }
        // Not a step of the layout the user asked for by size or font: the spread shown stays in view,
        // found by its first words in the new pages.
        const int current = m_book.CurrentPage();
        if (current > 0 && m_openAt.count <= 0)
            m_openAt = withTextOf(
                pagePlaceOf(bookmarkTotal(m_book.Pages(), current), m_book.Pages(), laidOut), laidOut.own);
    }
    LoadPageArray();
}

void BookPages::keepPlaceOnDisplay() {
    const int left = m_book.CurrentPage();
    const std::vector<QString>& pages = m_book.Pages();
    if (!m_shell.state().BookIsOpen || left < 1 || left > m_book.PageCount() || size_t(left) > pages.size())
        return;
    // A layout that shows page 1 on its way to a place has not shown that place yet.
    if (m_openAt.count > 0 && left == 1) return;
    const LaidOutText& laidOut = m_book.laidOutText();
    m_openAt = withTextOf(pagePlaceOf(bookmarkTotal(pages, left), pages, laidOut), laidOut.own);
}

bool BookPages::layOutAnew() {
    const bool keep = m_options && m_options->isOn(ReaderOptions::Option::KeepPlaceOnNewLayout);
    if (keep) keepPlaceOnDisplay();
    LoadPageArray();
    return keep;
}

void BookPages::joiningSwitched() {
    const ReaderState& state = m_shell.state();
    if (!state.BookIsOpen || state.FileKind != PlainTextKind || m_shell.hasEnded()) return;
    if (!m_book.layoutRunning()) {
        // A text that is not hard-wrapped is its own joined text: its pages stay as they are.
        if (joinedTextOf(textAsLaidOut(m_book.text()))->map.isIdentity()) {
            m_book.laidOutText().joined = joinsLines();
            if (m_book.laidOutText().joined)
                m_book.laidOutText().map = std::shared_ptr<const LineJoinMap>(m_joined, &m_joined->map);
            return;
        }
    }
    // A listed book shown at its bookmark's spread turns to its bookmark: in its own mode its own
    // spread, in the other its text, and the text position it finds is kept for the layouts to come.
    const PagePlace bookmark =
        state.BookIsListed ? m_bookmarks.bookmarkPlace(state.CurrentBookNumber) : PagePlace();
    const bool atBookmark = !m_book.layoutRunning() && spreadShows(bookmark, m_book, m_book.CurrentPage());
    if (!atBookmark) keepPlaceOnDisplay();
    LoadPageArray();
}

// ---- display ----

void BookPages::setPageLabelText() {
    m_c.pageLabel->setText(QStringLiteral("%1 of %2").arg(m_book.CurrentPage()).arg(m_book.PageCount()));
    m_c.pageSlider->setPagePosition(m_book.CurrentPage(), m_book.PageCount());
}

void BookPages::updateArrows(int leftPage) {
    m_c.turnPage[0]->setVisible(leftPage != 1);
    m_c.turnPage[1]->setVisible(leftPage < m_book.PageCount() - 1);
}

void BookPages::updateSliderMarker() {
    const int current = m_book.CurrentPage();
    if (!m_shell.state().BookIsOpen || m_book.PageCount() <= 0 || current <= 0) {
        m_c.pageSlider->setMarker(-1, -1);
        return;
    }
    const double count = m_book.PageCount();
    m_c.pageSlider->setMarker((current - 1) / count, std::min(1.0, (current + 1) / count));
}

void BookPages::DisplayPages(int pageNumber) {
    // After shutdown the pages are gone, whatever the count still says.
    if (pageNumber <= 0 || m_shell.hasEnded()) return;
    m_book.setCurrentPage(pageNumber);
    PageBusy = true;
    const auto& pages = m_book.Pages();
    const auto stored = [&](int number) {
        return number <= m_book.PageCount() && size_t(number) <= pages.size();
    };
    if (stored(pageNumber)) m_c.page[0]->document()->setPlainText(pages[static_cast<size_t>(pageNumber - 1)]);
    if (stored(pageNumber + 1))
        m_c.page[1]->document()->setPlainText(pages[static_cast<size_t>(pageNumber)]);
    else
        m_c.page[1]->clear();
    updateArrows(pageNumber);
    const quint64 shown = ++m_displayed;
    QCoreApplication::processEvents();
    // A spread shown while events ran (the release of a quick drag, say) is the one on display now: it
    // has set the label, the marker and the current page itself.
    if (shown != m_displayed) return;
    m_book.spreadWasShown(pageNumber);
    setPageLabelText();
    updateSliderMarker();
    PageBusy = false;
}

void BookPages::clearDisplay() {
    // No book is laid out: its text is let go (in the background: a big one takes long to free).
    releaseInBackground(m_book.laidOutText().own);
    releaseInBackground(m_book.laidOutText());
    releaseInBackground(m_joinSource);
    releaseInBackground(m_joined);
    m_hyphenation.clear();
    m_beginningShown = false;
    m_c.pageLabel->hide();
    setPageLabelText();
    for (QPlainTextEdit* page : m_c.page) page->clear();
    m_c.pageSlider->hide();
    m_c.turnPage[0]->hide();
    m_c.turnPage[1]->hide();
    updateSliderMarker();
}

// ---- navigation ----

void BookPages::TurnPageClick(int index) {
    const int current = m_book.CurrentPage();
    DisplayPages(index == 0 ? current - 2 : current + 2);
    TurnArrow* arrow = m_c.turnPage[static_cast<size_t>(index)];
    arrow->setEnabled(false);
    arrow->setEnabled(true);
}

double BookPages::GetSliderFraction(QPoint pos) const {
    const int width = m_c.pageSlider->width();
    if (pos.y() >= 0 && pos.x() > 0 && pos.x() < width && width > 0) return double(pos.x()) / width;
    return 0;
}

int BookPages::pageAtFraction(double fraction) const {
    return static_cast<int>(roundHalfEven(fraction * m_book.PageCount()));
}

void BookPages::PageSliderMouseDown(Qt::MouseButton button, QPoint pos) {
    if (button == Qt::LeftButton && !PageBusy)
        DisplayPages(leftHandPage(pageAtFraction(GetSliderFraction(pos))));
}

void BookPages::PageSliderMouseMove(Qt::MouseButtons buttons, QPoint pos) {
    const int v = pageAtFraction(GetSliderFraction(pos));
    if (v > 0) {
        m_c.gotoLabel[0]->show();
        m_c.gotoLabel[1]->setText(QString::number(v));
        m_c.gotoLabel[1]->adjustSize();
        m_c.gotoLabel[1]->show();
    }
    if (buttons == Qt::LeftButton && !PageBusy) DisplayPages(leftHandPage(v));
}

void BookPages::PageSliderMouseUp(Qt::MouseButton, QPoint pos) {
    // The jump is made: the hint of where the pointer was goes (the next move over the strip shows it).
    hideGotoHint();
    DisplayPages(leftHandPage(pageAtFraction(GetSliderFraction(pos))));
}

int BookPages::lastSpread() const {
    const int count = m_book.PageCount();
    return (count % 2 == 1) ? count : count - 1;
}

void BookPages::PageSliderKeyDown(int keyCode) {
    if (PageBusy) return;
    const int before = m_book.CurrentPage();
    int current = before;
    switch (keyCode) {
        case KeyPageUp:
        case KeyLeft:
            if (current > 1) current -= 2;
            break;
        case KeyPageDown:
        case KeyRight:
            if (current < m_book.PageCount() - 1) current += 2;
            break;
        case KeyEnd:
            current = lastSpread();
            break;
        case KeyHome:
            current = 1;
            break;
        default:
            break;
    }
    if (current != before) DisplayPages(current);
}

void BookPages::goToSpread(int leftPage) {
    const ReaderState& state = m_shell.state();
    if (PageBusy || !state.BookIsOpen || m_book.PageCount() <= 0 || leftPage <= 0) return;
    if (leftPage != m_book.CurrentPage()) DisplayPages(leftPage);
}

bool BookPages::mainWindowKey(int key, Qt::KeyboardModifiers modifiers) {
    const int current = m_book.CurrentPage();
    const int count = m_book.PageCount();
    // The keypad's keys count as the others; Shift, Alt or Meta make another key (Ctrl only for Home
    // and End: Ctrl+Left and Ctrl+Right are left alone).
    modifiers &= ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const bool plainOrCtrl = plain || modifiers == Qt::ControlModifier;
    switch (key) {
        case Qt::Key_PageUp:
            if (current > 1) goToSpread(current - 2);
            return true;
        case Qt::Key_PageDown:
            if (current < count - 1) goToSpread(current + 2);
            return true;
        case Qt::Key_Left:
            if (!plain) return false;
            if (current > 1) goToSpread(current - 2);
            return true;
        case Qt::Key_Right:
            if (!plain) return false;
            if (current < count - 1) goToSpread(current + 2);
            return true;
        case Qt::Key_Home:
            if (!plainOrCtrl) return false;
            goToSpread(1);
            return true;
        case Qt::Key_End:
            if (!plainOrCtrl) return false;
            goToSpread(lastSpread());
            return true;
        default:
            return false;
    }
}

bool BookPages::eventFilter(QObject* watched, QEvent* event) {
    const bool onViewport = watched == m_c.page[0]->viewport() || watched == m_c.page[1]->viewport();
    switch (event->type()) {
        case QEvent::MouseMove:
            if (onViewport) hideGotoHint();
            break;
        case QEvent::Wheel:
            if (onViewport) {
                // A notch of the wheel turns one spread: down goes forward, up goes back.
                m_wheelRest += static_cast<QWheelEvent*>(event)->angleDelta().y();
                while (m_wheelRest <= -kWheelNotch) {
                    m_wheelRest += kWheelNotch;
                    mainWindowKey(Qt::Key_PageDown, Qt::NoModifier);
                }
                while (m_wheelRest >= kWheelNotch) {
                    m_wheelRest -= kWheelNotch;
                    mainWindowKey(Qt::Key_PageUp, Qt::NoModifier);
                }
                return true;
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void BookPages::hideGotoHint() {
    m_c.gotoLabel[0]->hide();
    m_c.gotoLabel[1]->hide();
}

}  // namespace tomelet
