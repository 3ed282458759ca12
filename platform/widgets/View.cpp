#include "platform/widgets/View.h"

#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/DocTemplate.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/MouseCapture.h"

#include <QEvent>
#include <QPainter>

namespace pf {

namespace {

// Events that must not reach a view whose document is closing.
bool IsInputOrPaint(QEvent::Type type)
{
    switch (type) {
    case QEvent::Paint:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverMove:
        return true;
    default:
        return false;
    }
}

} // namespace

View::View(QWidget* parent)
    : QWidget(parent), m_timers([this](std::uint32_t id) {
          if (!IsAlive())
              return;
          Document::BusyScope busy(m_document);
          OnTimer(id);
      })
{
    setFocusPolicy(Qt::StrongFocus);
}

View::~View()
{
    m_timers.KillAll();
    MouseCapture::ReleaseIfOwner(this);
    if (m_frame && m_frame->m_view == this)
        m_frame->m_view = nullptr;
    if (Document* d = m_document) {
        m_document = nullptr;
        d->ViewGone(this);
    }
}

bool View::IsAlive() const
{
    return m_document && !m_document->IsClosing();
}

void View::OnInitialUpdate() {}

void View::OnActivateView(bool, View*, View*) {}

void View::OnDraw(QPainter&) {}

bool View::OnPreparePrinting(PrintInfo& info)
{
    return info.DoPreparePrinting();
}

void View::OnBeginPrinting(QPainter&, PrintInfo&) {}

void View::OnPrint(QPainter& painter, PrintInfo&)
{
    OnDraw(painter);
}

void View::OnEndPrinting(QPainter&, PrintInfo&) {}

void View::OnEndPrintPreview(PrintInfo&) {}

void View::OnTimer(std::uint32_t) {}

std::uint32_t View::OnHelpHitTest(QPoint) const
{
    const DocTemplate* t = m_document ? m_document->GetTemplate() : nullptr;
    return kHelpContextDialogBase + (t ? t->ResourceId() : 0);
}

void View::OnDocumentClosing() {}

void View::Closing()
{
    m_timers.KillAll();
    MouseCapture::ReleaseIfOwner(this);
    OnDocumentClosing();
}

bool View::event(QEvent* event)
{
    if (m_document && m_document->IsClosing() && IsInputOrPaint(event->type()))
        return true;
    if (event->type() == QEvent::DeferredDelete)
        return QWidget::event(event);  // deletes this: nothing may follow
    ++m_eventDepth;
    const bool result = QWidget::event(event);
    --m_eventDepth;
    return result;
}

void View::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OnDraw(painter);
}

} // namespace pf
