#include "ui/opening/last_place.h"

#include <utility>

#include "core/notes/bookmark.h"
#include "core/pages/open_book.h"
#include "core/pages/page_places.h"
#include "core/shell/reader_options.h"
#include "ui/base/reader_shell.h"

namespace tomelet {

namespace {
using Option = ReaderOptions::Option;
}  // namespace

LastPlace::LastPlace(ReaderShell& shell, ReaderOptions& options, const OpenBook& book)
    : m_shell(shell), m_options(options), m_book(book) {}

PagePlace LastPlace::placeToOpen(const QString& path) {
    m_openPath = path;
    if (!m_options.isOn(Option::OpenWhereLeftOff)) return PagePlace();
    // Counted with wrapped lines joined or not, it is mapped to the pages of the layout to come.
    return m_options.lastPlace(path);
}

void LastPlace::keep() {
    const QString path = std::exchange(m_openPath, QString());
    if (path.isEmpty() || !m_options.isOn(Option::OpenWhereLeftOff)) return;
    if (!m_shell.state().BookIsOpen || m_book.layoutRunning()) return;
    const int left = m_book.CurrentPage();
    const std::vector<QString>& pages = m_book.Pages();
    if (left < 1 || left > m_book.PageCount() || static_cast<size_t>(left) > pages.size()) return;
    // Counted as a bookmark is, so that it is mapped to other layouts the same way.
    const LaidOutText& laidOut = m_book.laidOutText();
    m_options.setLastPlace(path,
                           withTextOf(pagePlaceOf(bookmarkTotal(pages, left), pages, laidOut), laidOut.own));
}

}  // namespace tomelet
