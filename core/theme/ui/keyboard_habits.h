#pragma once

class QApplication;

// Keys every control answers to in the same way, whatever its kind: Return and Enter press a focused button
// (raised, outlined, flat text buttons, tool buttons such as the account menu and the back arrow) as space
// does. Qt's own buttons take Return only as a dialog's default. Installing it twice has no further effect.
void installKeyboardHabits(QApplication& app);
