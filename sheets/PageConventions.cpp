/*
 * Shared rules for property pages that edit navigation objects: announcing a change, renaming,
 * showing the lock state, refilling fields and writing back a typed position. The functions keep
 * no state of their own; the edit's modified flag tells whether there is something to write back.
 * WriteBackPosition reports what happened, and it does not broadcast a hint itself.
 */
#include "sheets/PageConventions.h"

#include "model/core/MessageBox.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavMarkBase.h"
#include "model/objects/NavObject.h"
#include "sheets/controls/CorvexEdit.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

namespace PageConventions {

const char* const kBadLatitudeText =
    "Incorrect format for latitude. Format: DDD MM.MMM DIR or DDD MM SS.SS DIR. D is Degrees, M is Minutes, S is "
    "Seconds, DIR is Direction (N, S, E, W, as appropriate).\n\nPress OK to enter a new value or Cancel to use the "
    "old value and continue.";
const char* const kBadLongitudeText =
    "Incorrect format for longitude. Format: DDD MM.MMM DIR or DDD MM SS.SS DIR. D is Degrees, M is Minutes, S is "
    "Seconds, DIR is Direction (N, S, E, W, as appropriate).\n\nPress OK to enter a new value or Cancel to use the "
    "old value and continue.";

// The view data is updated before the broadcast, so receivers of the hint find it current.
void ObjectChanged(CNavObject& object, int hint)
{
    object.UpdateViewDataAll();
    BroadcastUpdateHint(nullptr, hint, &object);
}

// The text is cut before it is compared, so typing beyond the limit after an unchanged name counts
// as no change.
bool RenameObject(CNavObject& object, const QString& text)
{
    const std::string name = text.left(kNameMaxChars).toStdString();
    if (name == object.m_name)
        return false;
    object.Rename(name);
    return true;
}

// Movable gives enabled position fields and an unchecked, usable box. Any other state disables the
// fields and checks the box, which stays usable unless the object is not lockable.
LockView LockViewOf(int lockState)
{
    if (lockState == LOCK_STATE_MOVABLE)
        return {true, false, true};
    return {false, true, lockState != LOCK_STATE_NOT_LOCKABLE};
}

void ShowLockState(int lockState, std::initializer_list<QWidget*> positionFields, QAbstractButton* lockBox)
{
    const LockView view = LockViewOf(lockState);
    for (QWidget* field : positionFields)
        if (field)
            field->setEnabled(view.positionEnabled);
    if (lockBox) {
        lockBox->setChecked(view.lockChecked);
        lockBox->setEnabled(view.lockEnabled);
    }
}

bool Refill(CCorvexEdit& edit, const std::string& text)
{
    // SetTextIfNotFocused clears the flag of the fields it refills, and only those.
    return edit.SetTextIfNotFocused(text);
}

PositionEdit WriteBackPosition(CCorvexEdit& edit, CNavMarkBase& object, bool latitude)
{
    if (!edit.isModified())
        return PositionEdit::Unmodified;
    const LatLon current = object.GetPosition();
    // Parsing works on a copy that starts at the current position, so the coordinate not being
    // edited keeps its value, and failed input leaves the object untouched.
    LatLon position = current;
    const std::string text = edit.text().left(kPositionMaxChars).toStdString();
    if (latitude ? position.ParseLatitude(text) : position.ParseLongitude(text)) {
        // Cleared before the object moves, so a write-back entered again during SetPosition
        // returns Unmodified.
        edit.setModified(false);
        object.SetPosition(position);
        return PositionEdit::Moved;
    }
    int answer;
    {
        // The guard's scope covers the message box only and ends before the focus and text are
        // changed below.
        CCorvexEdit::BoxGuard guard;
        answer = FormattedMessageBox("Invalid Lat/Lon", MB_OKCANCEL, "%s",
                                     latitude ? kBadLatitudeText : kBadLongitudeText);
    }
    // OK keeps the typed text and marks it modified, so the next write-back checks it again. Any
    // other answer puts back the object's current value.
    if (answer == IDOK) {
        edit.setModified(true);
        edit.setFocus(Qt::OtherFocusReason);
        return PositionEdit::EditAgain;
    }
    edit.setText(QString::fromStdString(latitude ? current.FormatLatitude() : current.FormatLongitude()));
    edit.setModified(false);
    return PositionEdit::Restored;
}

} // namespace PageConventions
