#pragma once
// Command targets: the objects a command travels through (active view, its document, its
// child frame, the main frame, the application), each with a table of the ids it handles.
//
// A class declares its table once and forwards to its base when the table has no entry:
//
//   bool CSomeView::OnCmdMsg(std::uint32_t id, pf::CommandCall& call)
//   {
//       static const pf::CommandMap<CSomeView> map{
//           pf::Command(32793, &CSomeView::OnToolPointer),
//           pf::UpdateUI(32793, &CSomeView::OnUpdateToolPointer),
//           pf::CommandRange(1460, 1475, &CSomeView::OnZoomLevel),
//       };
//       return map.Route(*this, id, call) || pf::View::OnCmdMsg(id, call);
//   }
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace pf {

// The state an update pass gathers for one command: enabled, checked and text.
class CommandUI {
public:
    explicit CommandUI(std::uint32_t id) : m_id(id) {}

    std::uint32_t Id() const { return m_id; }
    void Enable(bool on = true)
    {
        m_enabled = on;
        m_enableChanged = true;
    }
    void SetCheck(bool on = true) { m_checked = on; }
    void SetText(std::string text) { m_text = std::move(text); }

    bool Enabled() const { return m_enabled; }
    bool EnableChanged() const { return m_enableChanged; }
    const std::optional<bool>& Checked() const { return m_checked; }
    const std::optional<std::string>& Text() const { return m_text; }

private:
    std::uint32_t m_id;
    bool m_enabled = false;
    bool m_enableChanged = false;
    std::optional<bool> m_checked;
    std::optional<std::string> m_text;
};

// What is asked of a target: run the command, fill its update state, or only say whether
// it has a handler (which is how a command without an update handler gets enabled).
struct CommandCall {
    enum class Kind { Run, Update, Probe };
    Kind kind = Kind::Run;
    CommandUI* ui = nullptr;  // set for Update

    static CommandCall Run() { return {Kind::Run, nullptr}; }
    static CommandCall Update(CommandUI& ui) { return {Kind::Update, &ui}; }
    static CommandCall Probe() { return {Kind::Probe, nullptr}; }
};

class CommandTarget {
public:
    CommandTarget() = default;
    CommandTarget(const CommandTarget&) = delete;
    CommandTarget& operator=(const CommandTarget&) = delete;
    virtual ~CommandTarget() = default;

    // True when this target has the handler the call asks for (and, for Run and Update, ran it).
    virtual bool OnCmdMsg(std::uint32_t id, CommandCall& call);
};

// One row of a class's command table: an id or a range of ids with a command handler, a
// range handler (given the id) or an update handler.
template <class T>
struct CommandEntry {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    void (T::*command)() = nullptr;
    void (T::*rangeCommand)(std::uint32_t) = nullptr;
    void (T::*update)(CommandUI&) = nullptr;

    bool Covers(std::uint32_t id) const { return id >= first && id <= last; }
};

template <class T>
CommandEntry<T> Command(std::uint32_t id, void (T::*handler)())
{
    return {id, id, handler, nullptr, nullptr};
}
template <class T>
CommandEntry<T> CommandRange(std::uint32_t first, std::uint32_t last, void (T::*handler)(std::uint32_t))
{
    return {first, last, nullptr, handler, nullptr};
}
template <class T>
CommandEntry<T> UpdateUI(std::uint32_t id, void (T::*handler)(CommandUI&))
{
    return {id, id, nullptr, nullptr, handler};
}
template <class T>
CommandEntry<T> UpdateUIRange(std::uint32_t first, std::uint32_t last, void (T::*handler)(CommandUI&))
{
    return {first, last, nullptr, nullptr, handler};
}

template <class T>
class CommandMap {
public:
    CommandMap(std::initializer_list<CommandEntry<T>> entries) : m_entries(entries) {}

    // Serves one call with the first matching row; false when no row fits.
    bool Route(T& self, std::uint32_t id, CommandCall& call) const
    {
        for (const CommandEntry<T>& e : m_entries) {
            if (!e.Covers(id))
                continue;
            switch (call.kind) {
            case CommandCall::Kind::Run:
                if (e.command) {
                    (self.*e.command)();
                    return true;
                }
                if (e.rangeCommand) {
                    (self.*e.rangeCommand)(id);
                    return true;
                }
                break;
            case CommandCall::Kind::Update:
                if (e.update) {
                    (self.*e.update)(*call.ui);
                    return true;
                }
                break;
            case CommandCall::Kind::Probe:
                if (e.command || e.rangeCommand)
                    return true;
                break;
            }
        }
        return false;
    }

private:
    std::vector<CommandEntry<T>> m_entries;
};

} // namespace pf
