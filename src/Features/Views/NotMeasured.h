#pragma once
// How a screen shows a speed that was not measured: a dash in place of its number, which a screen
// reader says in words.

class QWidget;

namespace appviews {

// Shown in place of a speed that was not measured.
inline constexpr const char *kNotMeasured = "—";

// Names `label` "Chưa đo được" while it shows a speed that was not measured (`notMeasured`);
// otherwise clears the name, so that it reads its own text.
void readNotMeasured(QWidget *label, bool notMeasured);

} // namespace appviews
