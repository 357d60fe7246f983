/*
 * Builds the bar with no text drawn on it, only the bar.
 */
#include "forms/ProgressBar.h"

namespace forms {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent), Control(this)
{
    setTextVisible(false);
}

} // namespace forms
