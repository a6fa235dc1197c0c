#pragma once

class QWidget;

namespace tomelet {

// Centres `form`, frame included, on its screen.
void CenterForm(QWidget& form);

}  // namespace tomelet
