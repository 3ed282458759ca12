#pragma once
// What every page of the floating sheet does the same way: a change of an object ends
// with its geometry recomputed for every view and one hint from no sender; a name change
// keeps the previous name; the lock state enables the position fields and the Lock box;
// a refresh spares the field being typed in (and its modified flag); a position that does
// not parse asks whether to edit it again. GUI thread.
#include "model/core/LatLon.h"

#include <cstdint>
#include <initializer_list>
#include <string>

class CCorvexEdit;
class CNavMarkBase;
class CNavObject;
class QAbstractButton;
class QString;
class QWidget;

namespace PageConventions {

inline constexpr int kNameMaxChars = 255;
// Position texts are read up to this many characters.
inline constexpr int kPositionMaxChars = 19;

extern const char* const kBadLatitudeText;
extern const char* const kBadLongitudeText;

// Recomputes the object's geometry in every registered view (under the model lock), then
// broadcasts `hint` with the object, from no sender.
void ObjectChanged(CNavObject& object, int hint);

// The name typed, cut to 255 characters; renames the object (its previous name kept) when
// it differs. Returns whether the name changed; the caller then reports the change.
bool RenameObject(CNavObject& object, const QString& text);

// How the lock state shows: 1 (movable) enables the position fields with Lock unchecked;
// 0 disables them with Lock checked; 2 (not lockable) also disables Lock.
struct LockView {
    bool positionEnabled;
    bool lockChecked;
    bool lockEnabled;
};
LockView LockViewOf(int lockState);
void ShowLockState(int lockState, std::initializer_list<QWidget*> positionFields, QAbstractButton* lockBox);

// Puts the text into the edit unless the user is typing in it; clears the modified flag
// only when the text was replaced. Returns whether it was.
bool Refill(CCorvexEdit& edit, const std::string& text);

enum class PositionEdit {
    Unmodified,  // nothing typed: nothing done
    Moved,       // parsed: the object moved (SetPosition broadcasts the move)
    EditAgain,   // refused, OK: text and modified flag kept, the focus back in the field
    Restored,    // refused, Cancel: the field shows the object's position again
};
// The write-back of a latitude (or longitude) field of a positioned object: the text, at
// most 19 characters, parsed into a copy of the position so the other half stays.
PositionEdit WriteBackPosition(CCorvexEdit& edit, CNavMarkBase& object, bool latitude);

} // namespace PageConventions
