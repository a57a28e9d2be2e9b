#pragma once

// A slider's fill runs from its minimum to its handle. A style sheet paints
// a slider's sub-page from the groove's left end in either direction, so a
// right-to-left slider, its minimum at the right end, would show 77 % as a
// quarter filled. Sheets give a slider that carries SLIDER_FILL_FROM_RIGHT
// its fill on the add-page instead:
//
//   QSlider[fillFromRight="true"]::sub-page:horizontal { background:
//   transparent; } QSlider[fillFromRight="true"]::add-page:horizontal {
//   background: <fill>; }

class QSlider;

namespace kestrune::ui {

inline constexpr char SLIDER_FILL_FROM_RIGHT[] = "fillFromRight";

// Keeps the slider's SLIDER_FILL_FROM_RIGHT in step with the end its
// minimum stands at, now and at each change of its layout direction, and
// styles it again when that end changes.
void follow_slider_fill_direction(QSlider *slider);

} // namespace kestrune::ui
