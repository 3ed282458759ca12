#include "platform/widgets/Dialog.h"

#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Help.h"
#include "platform/widgets/ResourceTables.h"

#include <QApplication>
#include <QKeyEvent>

namespace pf {

namespace {

bool IsHelpButton(int id)
{
    return id == kIdHelpButton || id == int(kCmdHelp);
}

} // namespace

Dialog::Dialog(std::uint32_t resourceId, QWidget* parent, const ControlFactory& factory)
    : QDialog(parent ? parent : QApplication::activeWindow()), m_resourceId(resourceId),
      m_helpContext(kHelpContextDialogBase + resourceId)
{
    setObjectName(QString::number(resourceId));
    setFont(QApplication::font());
    m_units = BaseUnitsOf(font());
    res::EnsureResources();
    if (const res::DialogTable* table = res::Dialog(m_resourceId))
        Build(*table, factory);
}

Dialog::Dialog(const res::DialogTable& table, QWidget* parent, const ControlFactory& factory)
    : QDialog(parent ? parent : QApplication::activeWindow()), m_resourceId(table.id),
      m_helpContext(kHelpContextDialogBase + table.id)
{
    setObjectName(QString::number(table.id));
    setFont(QApplication::font());
    m_units = BaseUnitsOf(font());
    Build(table, factory);
}

Dialog::~Dialog() = default;

void Dialog::Build(const res::DialogTable& table, const ControlFactory& factory)
{
    m_valid = true;
    m_table = table;
    setWindowTitle(QString::fromStdString(table.caption));
    setFixedSize(MapDialogRect(0, 0, table.cx, table.cy, m_units).size());
    BuildDialogControls(*this, table, m_units, factory, [this](int id) { Clicked(id); });
}

int Dialog::DoModal()
{
    if (!OnInitDialog())
        return exec();
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->focusPolicy() != Qt::NoFocus && !child->isHidden() && child->isEnabled()) {
            child->setFocus();
            break;
        }
    }
    return exec();
}

void Dialog::EndDialog(int code)
{
    done(code);
}

bool Dialog::OnInitDialog()
{
    return true;
}

void Dialog::OnOK()
{
    EndDialog(kIdOk);
}

void Dialog::OnCancel()
{
    EndDialog(kIdCancel);
}

void Dialog::OnHelp()
{
    Help::ShowContext(m_helpContext);
}

void Dialog::OnCommand(int) {}

void Dialog::Clicked(int id)
{
    if (id == kIdOk)
        OnOK();
    else if (id == kIdCancel)
        OnCancel();
    else if (IsHelpButton(id))
        OnHelp();
    else
        OnCommand(id);
}

void Dialog::reject()
{
    OnCancel();
}

void Dialog::accept()
{
    OnOK();
}

void Dialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace pf
