#pragma once

// The four step buttons under a dialog's number fields ("+" large, "+" small, "-" small, "-"
// large) act by one rule in every dialog, so that a pilot's thumb learns it once.
namespace stepbuttons {

// The large step of a unit: a negative one stands for ten small steps.
inline double LargeStep(double small, double large) {
    return large < 0.0 ? 10.0 * small : large;
}

// The value after a step, clamped first to the upper and then to the lower bound (a range
// whose bounds cross ends at the lower one). A value that is no number starts from 0.
inline double Stepped(double value, double step, double lower, double upper) {
    if (!(value == value)) {
        value = 0.0;
    }
    value += step;
    if (!(value < upper)) {
        value = upper;
    }
    if (value < lower) {
        value = lower;
    }
    return value;
}

} // namespace stepbuttons
