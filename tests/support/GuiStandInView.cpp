#include "tests/support/GuiStandInView.h"

#include "platform/widgets/Document.h"

#include <QPainter>

namespace helmora::test {

namespace {

int g_nextName = 1;

QColor ToQColor(pf::COLORREF c)
{
    return QColor(pf::GetRValue(c), pf::GetGValue(c), pf::GetBValue(c));
}

} // namespace

StandInView::StandInView(std::string title) : m_name("v" + std::to_string(g_nextName++)), m_title(std::move(title)) {}

StandInView::~StandInView() = default;

std::vector<std::string>& StandInView::Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

void StandInView::OnInitialUpdate()
{
    sizeAtInitialUpdate = size();
    Journal().push_back(m_name + " init");
    if (onInitialUpdate)
        onInitialUpdate();
    GetDocument()->SetTitle(m_title);
}

void StandInView::OnActivateView(bool activate, pf::View*, pf::View*)
{
    Journal().push_back(m_name + (activate ? " activate" : " deactivate"));
}

void StandInView::OnDraw(QPainter& painter)
{
    const QRect area = painter.viewport();
    painter.fillRect(area, ToQColor(kWater));
    painter.setPen(ToQColor(kGridLine));
    for (int x = kGridStep; x < area.width(); x += kGridStep)
        painter.drawLine(x, 0, x, area.height() - 1);
    for (int y = kGridStep; y < area.height(); y += kGridStep)
        painter.drawLine(0, y, area.width() - 1, y);
}

void StandInView::OnTimer(std::uint32_t id)
{
    Journal().push_back(m_name + " timer " + std::to_string(id));
}

void StandInView::OnDocumentClosing()
{
    Journal().push_back(m_name + " closing");
}

bool StandInView::OnCmdMsg(std::uint32_t id, pf::CommandCall& call)
{
    auto it = commands.find(id);
    if (it != commands.end()) {
        switch (call.kind) {
        case pf::CommandCall::Kind::Run:
            Journal().push_back(m_name + " command " + std::to_string(id));
            it->second();
            return true;
        case pf::CommandCall::Kind::Probe:
            return true;
        case pf::CommandCall::Kind::Update:
            if (auto c = checked.find(id); c != checked.end()) {
                call.ui->Enable(true);
                call.ui->SetCheck(c->second);
                return true;
            }
            return false;
        }
    }
    return pf::View::OnCmdMsg(id, call);
}

} // namespace helmora::test

namespace helmora::test {

void StandInView::OnUpdateHint(const IUpdateHintReceiver*, int hint, void*)
{
    Journal().push_back(m_name + " hint " + std::to_string(hint));
}

} // namespace helmora::test
