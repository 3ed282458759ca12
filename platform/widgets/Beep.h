#pragma once
// The program's beeps (a key that cannot act, a command without a suitable selection).
// They go to QApplication::beep(), which on X11 is the bell and often silent, so every
// beep is also counted by kind: tests read the counts.
namespace pf {

enum class BeepKind { Simple, Information, Warning, Error, Question, Count };

void MessageBeep(BeepKind kind);
int BeepCount(BeepKind kind);
int TotalBeepCount();
void ResetBeepCounts();

} // namespace pf
