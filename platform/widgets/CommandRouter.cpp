#include "platform/widgets/CommandRouter.h"

#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/ResourceTables.h"
#include "platform/widgets/View.h"

#include <algorithm>
#include <memory>
#include <set>

#include <QAction>
#include <QKeySequence>
#include <QTimer>
#include <QWidget>

namespace pf {

namespace {

std::set<CommandRouter*>& Routers()
{
    static std::set<CommandRouter*> routers;
    return routers;
}

// The documents a route passes through; each is kept from being freed while a handler runs.
std::vector<Document*> DocumentsOf(const CommandRouter::Route& route)
{
    std::vector<Document*> docs;
    for (CommandTarget* t : route) {
        Document* d = nullptr;
        if (auto* v = dynamic_cast<View*>(t))
            d = v->GetDocument();
        else if (auto* f = dynamic_cast<ChildFrame*>(t))
            d = f->GetDocument();
        else
            d = dynamic_cast<Document*>(t);
        if (d && std::find(docs.begin(), docs.end(), d) == docs.end())
            docs.push_back(d);
    }
    return docs;
}

} // namespace

CommandRouter::CommandRouter(QWidget* owner, RouteProvider route)
    : QObject(owner), m_owner(owner), m_route(std::move(route)), m_idle(new QTimer(this))
{
    Routers().insert(this);
    connect(m_idle, &QTimer::timeout, this, &CommandRouter::UpdateAll);
    SetIdleInterval(200);
}

CommandRouter::~CommandRouter()
{
    Routers().erase(this);
}

QAction* CommandRouter::Action(std::uint32_t id)
{
    if (QAction* existing = FindAction(id))
        return existing;
    auto* action = new QAction(this);
    action->setData(QVariant::fromValue(id));
    action->setIconVisibleInMenu(false);
    action->setEnabled(false);  // until the first update pass says otherwise
    const std::string tip = res::CommandTip(id);
    const std::string prompt = res::CommandPrompt(id);
    if (!tip.empty())
        action->setToolTip(QString::fromStdString(tip));
    if (!prompt.empty())
        action->setStatusTip(QString::fromStdString(prompt));
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    if (m_owner)
        m_owner->addAction(action);
    m_actions.emplace(id, action);
    return action;
}

QAction* CommandRouter::FindAction(std::uint32_t id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

std::vector<std::uint32_t> CommandRouter::Ids() const
{
    std::vector<std::uint32_t> ids;
    for (const auto& entry : m_actions)
        ids.push_back(entry.first);
    return ids;
}

void CommandRouter::LoadAccelerators(std::uint32_t tableId)
{
    const res::AcceleratorTable* table = res::Accelerators(tableId);
    if (!table)
        return;
    std::map<std::uint32_t, QList<QKeySequence>> keys;
    for (const res::Accelerator& a : table->entries)
        keys[a.id].append(QKeySequence(QString::fromStdString(a.keys), QKeySequence::PortableText));
    for (const auto& [id, sequences] : keys)
        Action(id)->setShortcuts(sequences);
}

bool CommandRouter::Execute(std::uint32_t id)
{
    return ExecuteAlong(id, CurrentRoute());
}

bool CommandRouter::ExecuteAlong(std::uint32_t id, const Route& route)
{
    bool handled = false;
    {
        std::vector<std::unique_ptr<Document::BusyScope>> busy;
        for (Document* d : DocumentsOf(route))
            busy.push_back(std::make_unique<Document::BusyScope>(d));
        for (CommandTarget* t : route) {
            CommandCall call = CommandCall::Run();
            if (t && t->OnCmdMsg(id, call)) {
                handled = true;
                break;
            }
        }
    }
    emit commandExecuted(id, handled);
    UpdateAll();
    return handled;
}

CommandUI CommandRouter::Query(std::uint32_t id) const
{
    return QueryAlong(id, CurrentRoute());
}

CommandUI CommandRouter::QueryAlong(std::uint32_t id, const Route& route)
{
    CommandUI ui(id);
    CommandCall update = CommandCall::Update(ui);
    for (CommandTarget* t : route)
        if (t && t->OnCmdMsg(id, update))
            break;
    if (!ui.EnableChanged()) {
        bool handler = false;
        for (CommandTarget* t : route) {
            CommandCall probe = CommandCall::Probe();
            if (t && t->OnCmdMsg(id, probe)) {
                handler = true;
                break;
            }
        }
        ui.Enable(handler);
    }
    return ui;
}

void CommandRouter::Update(QAction* action)
{
    if (!action || action->parent() != this)
        return;
    const CommandUI ui = Query(action->data().toUInt());
    action->setEnabled(ui.Enabled());
    const bool checked = ui.Checked().value_or(false);
    if (action->isCheckable() != checked)
        action->setCheckable(checked);
    if (action->isChecked() != checked)
        action->setChecked(checked);
    if (ui.Text())
        action->setText(QString::fromStdString(*ui.Text()));
}

void CommandRouter::UpdateActions(const QList<QAction*>& actions)
{
    for (QAction* a : actions)
        Update(a);
}

void CommandRouter::UpdateAll()
{
    m_updatePending = false;
    for (const auto& entry : m_actions)
        Update(entry.second);
}

void CommandRouter::ScheduleUpdate()
{
    if (m_updatePending)
        return;
    m_updatePending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_updatePending)
            UpdateAll();
    });
}

void CommandRouter::SetIdleInterval(int ms)
{
    if (ms <= 0)
        m_idle->stop();
    else
        m_idle->start(ms);
}

void CommandRouter::ScheduleUpdateEverywhere()
{
    for (CommandRouter* r : Routers())
        r->ScheduleUpdate();
}

} // namespace pf
