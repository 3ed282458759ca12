#pragma once
// An up-down control (the "spin" of a dialog table): two arrow buttons beside an edit, its
// buddy, that step the whole number in the edit by one within a range. The edit stays
// free for typing; a text that is no whole number steps from the nearer end of the range.
// The Up and Down keys in the edit step it too. GUI thread.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace pf {

class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    void SetBuddy(QLineEdit* edit);
    QLineEdit* Buddy() const { return m_buddy; }
    // The range the steps keep to (lo above hi is taken the other way round).
    void SetRange(int lo, int hi);
    int Lower() const { return m_lo; }
    int Upper() const { return m_hi; }

    // One step up (+1) or down (-1): the buddy's number moves by one, held to the range.
    void Step(int direction);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_buddy = nullptr;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_lo = 0;
    int m_hi = 100;
};

} // namespace pf
