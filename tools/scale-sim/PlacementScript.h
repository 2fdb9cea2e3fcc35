#pragma once

#include <QList>
#include <QString>

// What happens on the simulated platform, step by step:
//   ramp W S    load rising (or falling) to W kg over S seconds, in motion
//   settle S    swinging round the load and coming to rest within S seconds
//   hold S      resting (stable) for S seconds
//   empty S     load taken off over S seconds, in motion; then zero
//   weigh W     ramp W 1; settle 0.6; hold 3; empty 1; hold 2
//   loop        start the script again
//   quit        stop the simulator
// Steps are separated by new lines or ';'; '#' starts a comment.
struct PlacementStep {
    enum Kind { Ramp, Settle, Hold, Empty, Loop, Quit };
    Kind kind = Hold;
    double target = 0.0;   // kg, for Ramp
    double seconds = 0.0;
};

// Parses script text; on a bad step returns false with the reason.
bool parsePlacementScript(const QString &text, QList<PlacementStep> &steps, QString *error = nullptr);
