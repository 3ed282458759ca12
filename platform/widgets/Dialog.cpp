#include "platform/widgets/Dialog.h"

#include "platform/widgets/CommandIds.h"
#include "platform/widgets/Help.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/ResourceTables.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace pf {

namespace {

bool IsHelpButton(int id)
{
    return id == kIdHelpButton || id == int(kCmdHelp);
}

bool Sorted(const QWidget* w)
{
    return w->property("sortedItems").toBool();
}

} // namespace

Dialog::Dialog(std::uint32_t resourceId, QWidget* parent)
    : QDialog(parent ? parent : QApplication::activeWindow()), m_resourceId(resourceId),
      m_helpContext(kHelpContextDialogBase + resourceId)
{
    setObjectName(QString::number(resourceId));
    setFont(QApplication::font());
    m_units = BaseUnitsOf(font());
    Build();
}

Dialog::~Dialog() = default;

void Dialog::Build()
{
    res::EnsureResources();
    const res::DialogTable* table = res::Dialog(m_resourceId);
    if (!table)
        return;
    m_valid = true;
    setWindowTitle(QString::fromStdString(table->caption));
    setFixedSize(MapDialogRect(0, 0, table->cx, table->cy, m_units).size());

    bool anyDefault = false;
    for (const res::DialogControl& c : table->controls)
        anyDefault = anyDefault || (c.kind == res::DialogControl::Kind::Button && c.defaultButton);

    QButtonGroup* radios = nullptr;
    std::vector<std::pair<QLabel*, std::size_t>> mnemonicLabels;  // labels and their table index
    std::vector<QWidget*> created;
    for (const res::DialogControl& c : table->controls) {
        const QString text = QString::fromStdString(c.text);
        QWidget* w = nullptr;
        switch (c.kind) {
        case res::DialogControl::Kind::Button: {
            auto* button = new QPushButton(text, this);
            const bool isDefault = c.defaultButton || (!anyDefault && c.id == kIdOk);
            button->setDefault(isDefault);
            button->setAutoDefault(isDefault);
            const int id = c.id;
            connect(button, &QPushButton::clicked, this, [this, id] { Clicked(id); });
            w = button;
            break;
        }
        case res::DialogControl::Kind::Check: {
            auto* check = new QCheckBox(text, this);
            const int id = c.id;
            connect(check, &QCheckBox::clicked, this, [this, id] { OnCommand(id); });
            w = check;
            break;
        }
        case res::DialogControl::Kind::Radio: {
            if (c.groupStart || !radios) {
                radios = new QButtonGroup(this);
                radios->setExclusive(true);
            }
            auto* radio = new QRadioButton(text, this);
            radios->addButton(radio);
            const int id = c.id;
            connect(radio, &QRadioButton::clicked, this, [this, id] { OnCommand(id); });
            w = radio;
            break;
        }
        case res::DialogControl::Kind::Group: {
            auto* group = new QGroupBox(text, this);
            group->setFocusPolicy(Qt::NoFocus);
            w = group;
            break;
        }
        case res::DialogControl::Kind::Label: {
            auto* label = new QLabel(text, this);
            Qt::Alignment align = Qt::AlignTop;
            align |= c.alignRight ? Qt::AlignRight : c.alignCenter ? Qt::AlignHCenter : Qt::AlignLeft;
            label->setAlignment(align);
            label->setWordWrap(true);
            label->setTextFormat(Qt::PlainText);
            if (text.contains(QLatin1Char('&')))
                mnemonicLabels.emplace_back(label, created.size());
            w = label;
            break;
        }
        case res::DialogControl::Kind::Edit:
            if (c.multiline) {
                auto* edit = new QPlainTextEdit(text, this);
                edit->setReadOnly(c.readOnly);
                edit->setVerticalScrollBarPolicy(c.vscroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
                edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
                w = edit;
            } else {
                auto* edit = new QLineEdit(text, this);
                edit->setReadOnly(c.readOnly);
                w = edit;
            }
            break;
        case res::DialogControl::Kind::ListBox: {
            auto* list = new QListWidget(this);
            list->setSelectionMode(c.multipleSelection ? QAbstractItemView::MultiSelection
                                                       : QAbstractItemView::SingleSelection);
            w = list;
            break;
        }
        case res::DialogControl::Kind::ComboBox:
            w = new QComboBox(this);
            break;
        case res::DialogControl::Kind::Progress: {
            auto* bar = new QProgressBar(this);
            bar->setRange(0, 100);
            bar->setValue(0);
            bar->setTextVisible(false);
            w = bar;
            break;
        }
        case res::DialogControl::Kind::Icon: {
            auto* icon = new QLabel(this);
            const int size = std::min(MapDialogRect(0, 0, c.cx, c.cy, m_units).width(), 32);
            icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size));
            w = icon;
            break;
        }
        }
        if (c.id != -1)
            w->setObjectName(QString::number(c.id));
        w->setProperty("sortedItems", c.sorted);
        QRect r = MapDialogRect(c.x, c.y, c.cx, c.cy, m_units);
        if (c.kind == res::DialogControl::Kind::ComboBox)
            r.setHeight(std::min(r.height(), w->sizeHint().height()));  // the height is the drop-down's
        w->setGeometry(r);
        if (c.kind == res::DialogControl::Kind::Group)
            w->lower();
        if (c.hidden)
            w->hide();
        created.push_back(w);
    }
    // A label's mnemonic moves the focus to the next control that takes it.
    for (auto [label, index] : mnemonicLabels) {
        for (std::size_t i = index + 1; i < created.size(); ++i) {
            if (created[i]->focusPolicy() != Qt::NoFocus && !qobject_cast<QLabel*>(created[i])) {
                label->setBuddy(created[i]);
                break;
            }
        }
        label->setTextFormat(Qt::PlainText);
    }
}

QWidget* Dialog::Item(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

std::string Dialog::GetItemText(int id) const
{
    QWidget* w = Item(id);
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        text = edit->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        text = plain->toPlainText();
    else if (auto* label = qobject_cast<QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        text = button->text();
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        text = combo->currentText();
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        text = group->title();
    return text.toStdString();
}

void Dialog::SetItemText(int id, const std::string& value)
{
    QWidget* w = Item(id);
    const QString text = QString::fromStdString(value);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlainText(text);
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
}

bool Dialog::IsChecked(int id) const
{
    auto* button = qobject_cast<QAbstractButton*>(Item(id));
    return button && button->isChecked();
}

void Dialog::CheckItem(int id, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(Item(id)))
        button->setChecked(checked);
}

int Dialog::AddString(int id, const std::string& value)
{
    QWidget* w = Item(id);
    if (auto* listBox = qobject_cast<ListBox*>(w))
        return listBox->AddString(value);
    if (auto* dropDown = qobject_cast<DropDownList*>(w))
        return dropDown->AddString(value);
    const QString text = QString::fromStdString(value);
    auto position = [&](int count, const std::function<QString(int)>& itemText) {
        return Sorted(w) ? SortedInsertIndex(count, itemText, text) : count;
    };
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        const int at = position(list->count(), [list](int i) { return list->item(i)->text(); });
        list->insertItem(at, text);
        return at;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        const int at = position(combo->count(), [combo](int i) { return combo->itemText(i); });
        combo->insertItem(at, text);
        return at;
    }
    return -1;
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
