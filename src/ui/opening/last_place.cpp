#include "ui/opening/last_place.h"

#include <utility>

#include "core/notes/bookmark.h"
#include "core/shell/reader_options.h"
#include "ui/base/reader_shell.h"
#include "ui/pages/book_pages.h"

namespace tomelet {

namespace {
using Option = ReaderOptions::Option;
}  // namespace

LastPlace::LastPlace(ReaderShell& shell, ReaderOptions& options, const BookPages& pages)
    : m_shell(shell), m_options(options), m_pages(pages) {}

PagePlace LastPlace::placeToOpen(const QString& path) {
    m_openPath = path;
    if (!m_options.isOn(Option::OpenWhereLeftOff)) return PagePlace();
    // Counted with wrapped lines joined or not, it is mapped to the pages of the layout to come.
    return m_options.lastPlace(path);
}

void LastPlace::keep() {
    const QString path = std::exchange(m_openPath, QString());
    if (path.isEmpty() || !m_options.isOn(Option::OpenWhereLeftOff)) return;
    const ReaderState& state = m_shell.state();
    if (!state.BookIsOpen || m_pages.layoutRunning()) return;
    const int left = state.CurrentPage;
    if (left < 1 || left > state.PageCount || static_cast<size_t>(left) > state.Pages.size()) return;
    // Counted as a bookmark is, so that it is mapped to other layouts the same way.
    const LaidOutText& laidOut = m_pages.laidOutText();
    m_options.setLastPlace(
        path, withTextOf(pagePlaceOf(bookmarkTotal(state.Pages, left), state.Pages, laidOut), laidOut.own));
}

}  // namespace tomelet
