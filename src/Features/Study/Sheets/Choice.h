#pragma once
// One option of a picker: the value it stores and the label it shows. A stored value that matches
// no option selects nothing.

#include <optional>
#include <string>
#include <vector>

namespace studysheets {

template <class T> struct Choice {
    T value;
    std::string label;
    bool operator==(const Choice &) const = default;
};

// `value` when one of `options` holds it, else none.
template <class T>
std::optional<T> selectionIn(const std::vector<Choice<T>> &options, const T &value) {
    for (const Choice<T> &o : options)
        if (o.value == value)
            return value;
    return std::nullopt;
}

// The labels of `options`, in order.
template <class T> std::vector<std::string> labelsOf(const std::vector<Choice<T>> &options) {
    std::vector<std::string> out;
    for (const Choice<T> &o : options)
        out.push_back(o.label);
    return out;
}

// The position of the option holding `value`; none for no value or no such option.
template <class T>
std::optional<int> indexOf(const std::vector<Choice<T>> &options, const std::optional<T> &value) {
    for (size_t i = 0; value && i < options.size(); ++i)
        if (options[i].value == *value)
            return int(i);
    return std::nullopt;
}

} // namespace studysheets
