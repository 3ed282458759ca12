/*
 * Counts finished items and derives the time left from the average time per item so far. StepIt
 * advances the position and the bar, and at intervals calls UpdateEstimate, which rewrites the two
 * texts. CreateModeless has to come first, since its initialisation sets the start time that the
 * average is measured from.
 */
#include "app/dialogs/ProgressDlg.h"

#include "model/core/NavClock.h"
#include "platform/core/Text.h"
#include "platform/widgets/PaintNow.h"

#include <algorithm>

#include <QProgressBar>

std::string FormatTimeLeft(std::int32_t seconds)
{
    const std::int32_t hours = seconds / 3600;
    // 3725 seconds give 1 hour, 62 - 60 = 2 minutes and 5 seconds.
    const std::int32_t minutes = seconds / 60 - hours * 60;
    return pf::Format("Est. Time Left: %.02d:%.02d:%.02d", int(hours), int(minutes), int(seconds % 60));
}

CProgressDlg::CProgressDlg(QWidget* parent) : pf::Dialog(kResourceId, parent)
{
    // A popup with a border and no caption.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    setModal(false);
}

CProgressDlg::~CProgressDlg() = default;

bool CProgressDlg::CreateModeless(QWidget* parent)
{
    // The flags are passed along because setParent without them would reset the window flags and
    // make this a child widget.
    if (parent != parentWidget())
        setParent(parent, windowFlags());
    setModal(false);
    OnInitDialog();
    if (!IsValid())
        return false;
    if (parent && parent->isVisible() && !parent->isMinimized()) {
        show();
        pf::PaintNow(this);
    }
    return true;
}

bool CProgressDlg::OnInitDialog()
{
    m_startTime = NavNowSeconds();
    SetItemText(kIdTimeLeft, "");
    return true;
}

QProgressBar* CProgressDlg::Bar() const
{
    return ItemAs<QProgressBar>(kIdBar);
}

void CProgressDlg::SetRange(int low, int high)
{
    m_rangeLow = low;
    m_rangeHigh = high;
    // Keeps the bar's range from being inverted when high is below low; the members keep the
    // values as given.
    if (QProgressBar* bar = Bar())
        bar->setRange(low, std::max(low, high));
}

void CProgressDlg::SetStep(int step)
{
    m_step = step;
}

void CProgressDlg::StepIt()
{
    m_position += m_step;
    // Only the bar is clamped; m_position may run past the range.
    if (QProgressBar* bar = Bar())
        bar->setValue(std::clamp(m_position, bar->minimum(), bar->maximum()));
    // With the presets of 1 and 10 the texts are refreshed at steps 1, 11, 21 and so on.
    if (--m_stepsToRefresh < 1) {
        UpdateEstimate();
        m_stepsToRefresh = m_refreshEvery;
    }
}

void CProgressDlg::UpdateEstimate()
{
    // Measured only once items are done: a range that does not start at 0 has
    // m_position != m_rangeLow before the first item.
    if (m_position != m_rangeLow && m_position > 0) {
        // The calendar clock can be set back during the work, which would make the difference
        // negative.
        const std::time_t elapsed = std::max<std::time_t>(0, NavNowSeconds() - m_startTime);
        // 5 items in 20 seconds make 4 seconds each, so 15 items left are estimated at 60 seconds.
        m_secondsPerItem = double(elapsed) / double(m_position);
    }
    // Never below 0, also once the position has passed the top.
    const std::int64_t itemsLeft = std::max<std::int64_t>(0, std::int64_t(m_rangeHigh) - m_position);
    const std::int32_t seconds = std::max(0, pf::RoundHalfAway(m_secondsPerItem * double(itemsLeft)));
    const auto now = std::chrono::steady_clock::now();
    if (m_paintEverySeconds > 0.0 && now - m_lastPainted < std::chrono::duration<double>(m_paintEverySeconds)) {
        SetItemText(kIdItemsLeft, pf::Format("%lld", static_cast<long long>(itemsLeft)));
        SetItemText(kIdTimeLeft, FormatTimeLeft(seconds));
        return;
    }
    // Only a painting refresh moves this mark, so the skipped ones do not put off the next paint.
    m_lastPainted = now;
    ShowText(kIdItemsLeft, pf::Format("%lld", static_cast<long long>(itemsLeft)));
    ShowText(kIdTimeLeft, FormatTimeLeft(seconds));
    if (isVisible())
        pf::PaintNow(Bar());
}

void CProgressDlg::ShowText(int id, const std::string& text)
{
    SetItemText(id, text);
    // repaint() draws at once, whereas update() would wait for the event loop that the work is
    // holding up.
    if (QWidget* label = Item(id); label && isVisible())
        label->repaint();
}
