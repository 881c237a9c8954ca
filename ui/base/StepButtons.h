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

// The ids of a dialog's four buttons.
struct Ids {
    int largeUp;
    int smallUp;
    int smallDown;
    int largeDown;
};

// The signed step of the button pressed (any other id steps down by the large step, as the
// fourth button does).
inline double StepOf(int id, const Ids& ids, double small, double large) {
    if (id == ids.largeUp) {
        return large;
    }
    if (id == ids.smallUp) {
        return small;
    }
    if (id == ids.smallDown) {
        return -small;
    }
    return -large;
}

} // namespace stepbuttons
