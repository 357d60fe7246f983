/*
 * Each getter and setter forwards straight to QProgressBar's minimum, maximum or value, so Qt's
 * own handling of values outside the range applies unchanged.
 */
#pragma once
// The common-controls progress bar: Min, Max and Value.

#include "forms/Control.h"

#include <QProgressBar>

namespace forms {

class ProgressBar : public QProgressBar, public Control {
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    int Min() const { return minimum(); }
    void Min(int NewValue) { setMinimum(NewValue); }
    int Max() const { return maximum(); }
    void Max(int NewValue) { setMaximum(NewValue); }
    int Value() const { return value(); }
    void Value(int NewValue) { setValue(NewValue); }
};

} // namespace forms
