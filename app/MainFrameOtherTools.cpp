// The Other Tools of the Tools menu: the user's own programs, started without a shell.
#include "app/MainFrame.h"

#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "platform/services/ProcessStart.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/CommonDialogs.h"
#include "platform/widgets/Menus.h"

#include <cerrno>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {

int ToolCount()
{
    return g_pSettings ? std::min(g_pSettings->ToolCount(), kMaxOtherTools) : 0;
}

// The file the relocation dialog offers: the stored program when it names a folder, else
// the tool's menu text in the home folder.
std::string InitialToolPath(const OtherTool& tool)
{
    if (tool.program.find('/') != std::string::npos)
        return tool.program;
    QString name = QString::fromStdString(tool.menuName);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir::home().filePath(name).toStdString();
}

std::string FailureReason(const pf::ProcessStartResult& result)
{
    // A working directory that is missing is not the program's fault: it gets its code.
    if (result.error == ENOENT && result.step != pf::ProcessStartResult::Step::WorkingDirectory)
        return "The file could not be found";
    return "The system error code is " + std::to_string(SystemErrorCode(result.error));
}

} // namespace

void CMainFrame::FillOtherTools(QMenu* popup)
{
    const QList<QAction*> actions = popup->actions();
    if (actions.isEmpty() || pf::MenuCommandId(actions.front()) != pf::kCmdPlaceholder)
        return;
    // The list is made afresh each time the menu opens, so that it follows the Options
    // sheet's changes; the placeholder stays first, hidden while there are tools.
    QAction* placeholder = actions.front();
    for (QAction* action : actions)
        if (action != placeholder)
            popup->removeAction(action);
    const int count = ToolCount();
    placeholder->setVisible(count == 0);
    for (int i = 0; i < count; ++i) {
        QAction* action = Router().Action(ID_OTHER_TOOL_FIRST + std::uint32_t(i));
        action->setText(QString::fromStdString(g_pSettings->Tool(i).menuName));
        popup->addAction(action);
    }
}

void CMainFrame::OnUpdateOtherTool(pf::CommandUI& ui)
{
    ui.Enable(int(ui.Id() - ID_OTHER_TOOL_FIRST) < ToolCount());
}

void CMainFrame::OnOtherTool(std::uint32_t id)
{
    const int index = int(id - ID_OTHER_TOOL_FIRST);
    if (index >= ToolCount())
        return;
    OtherTool tool = g_pSettings->Tool(index);
    for (;;) {
        const pf::ProcessStartResult result = pf::StartProcess(tool.program, {}, tool.workingDirectory);
        if (result.Started())
            return;
        const std::string reason = FailureReason(result);
        if (FormattedMessageBox("Could Not Execute Program", MB_YESNO | MB_ICONQUESTION,
                                "Could not execute the program (%s). %s. Press <Yes> to specify a new location.",
                                tool.program.c_str(), reason.c_str()) != IDYES)
            return;
        pf::OpenFileOptions options;
        options.filter = "All Files (*)|*||";
        options.initialPath = InitialToolPath(tool);
        options.mustExist = true;
        const std::optional<std::string> chosen = pf::GetOpenFileName(this, options);
        if (!chosen)
            return;
        tool.program = *chosen;
        QString directory = QFileInfo(QString::fromStdString(*chosen)).absolutePath();
        if (directory.isEmpty())
            directory = QDir::homePath();
        tool.workingDirectory = directory.toStdString();
        g_pSettings->SetTool(index, tool);
        g_pSettings->Save();
    }
}
