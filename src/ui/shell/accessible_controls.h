#pragma once

namespace tomelet {

// Makes the main window's controls tell assistive technology what they are (once a run; later calls do
// nothing): the main window and its toolbar list only the children on display, so that the hidden
// measuring box, command buttons and labels are no items a screen reader can reach; the arrows are
// buttons it can press; the page strip is a slider; the pages are text to read, never to edit.
void installAccessibleControls();

}  // namespace tomelet
