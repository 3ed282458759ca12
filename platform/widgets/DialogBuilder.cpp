#include "platform/widgets/DialogBuilder.h"

#include "platform/widgets/CommandIds.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/UpDown.h"

#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QVariant>

namespace pf {

namespace {

bool Sorted(const QWidget* w)
{
    return w && w->property("sortedItems").toBool();
}

QWidget* DefaultControl(const res::DialogControl& c, QWidget* parent, DialogBaseUnits units)
{
    const QString text = QString::fromStdString(c.text);
    switch (c.kind) {
    case res::DialogControl::Kind::Button:
        return new QPushButton(text, parent);
    case res::DialogControl::Kind::Check:
        return new QCheckBox(text, parent);
    case res::DialogControl::Kind::Radio:
        return new QRadioButton(text, parent);
    case res::DialogControl::Kind::Group: {
        auto* group = new QGroupBox(text, parent);
        group->setFocusPolicy(Qt::NoFocus);
        return group;
    }
    case res::DialogControl::Kind::Label: {
        auto* label = new QLabel(text, parent);
        Qt::Alignment align = Qt::AlignTop;
        align |= c.alignRight ? Qt::AlignRight : c.alignCenter ? Qt::AlignHCenter : Qt::AlignLeft;
        label->setAlignment(align);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case res::DialogControl::Kind::Edit:
        if (c.multiline) {
            auto* edit = new QPlainTextEdit(parent);
            edit->setVerticalScrollBarPolicy(c.vscroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            return edit;
        }
        return new QLineEdit(parent);
    case res::DialogControl::Kind::ListBox:
        return new QListWidget(parent);
    case res::DialogControl::Kind::ComboBox:
        return new QComboBox(parent);
    case res::DialogControl::Kind::Progress: {
        auto* bar = new QProgressBar(parent);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    case res::DialogControl::Kind::Icon: {
        auto* icon = new QLabel(parent);
        const int size = std::min(MapDialogRect(0, 0, c.cx, c.cy, units).width(), 32);
        // The control's text names the program's icon; without one, the standard icon.
        const QString name = QString::fromStdString(c.text);
        const QPixmap own(QStringLiteral(":/res/icons/%1.png").arg(name));
        if (!name.isEmpty() && !own.isNull())
            icon->setPixmap(own.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            icon->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size));
        return icon;
    }
    case res::DialogControl::Kind::Frame: {
        // A static with a one-pixel black frame and nothing inside.
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Plain);
        frame->setLineWidth(1);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        frame->setPalette(palette);
        frame->setFocusPolicy(Qt::NoFocus);
        return frame;
    }
    case res::DialogControl::Kind::Spin:
        return new UpDown(parent);
    }
    return new QWidget(parent);
}

// A check box or radio button marked multiline keeps its unbroken text here and breaks it
// into lines that fit its width: a Qt button draws the lines it is given but breaks none.
constexpr const char* kWrapWidthProperty = "wrapWidth";
constexpr const char* kUnbrokenTextProperty = "unbrokenText";

// The text as the button draws it: '&' marks a mnemonic, "&&" stands for '&'.
QString ShownText(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

QString BreakIntoLines(const QAbstractButton& button, const QString& text, int width)
{
    const QStyle* style = button.style();
    const bool radio = qobject_cast<const QRadioButton*>(&button) != nullptr;
    const int indicator =
        style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, &button) +
        style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, nullptr,
                           &button);
    // A pixel or two of the style's own margins around the text.
    const int room = std::max(1, width - indicator - 4);
    const QFontMetrics metrics(button.font());
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(ShownText(longer)) > room) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines.push_back(line);
    return lines.join(QLatin1Char('\n'));
}

void SetButtonText(QAbstractButton& button, const QString& text)
{
    const QVariant width = button.property(kWrapWidthProperty);
    if (!width.isValid()) {
        button.setText(text);
        return;
    }
    button.setProperty(kUnbrokenTextProperty, text);
    button.setText(BreakIntoLines(button, text, width.toInt()));
}

// The table's styles on whatever widget stands for the control.
void ApplyStyles(QWidget* w, const res::DialogControl& c, bool isDefault)
{
    const QString text = QString::fromStdString(c.text);
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        button->setDefault(isDefault);
        button->setAutoDefault(isDefault);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
        edit->setReadOnly(c.readOnly);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        plain->setPlainText(text);
        plain->setReadOnly(c.readOnly);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        list->setSelectionMode(c.extendedSelection   ? QAbstractItemView::ExtendedSelection
                               : c.multipleSelection ? QAbstractItemView::MultiSelection
                                                     : QAbstractItemView::SingleSelection);
    }
}

} // namespace

std::vector<QWidget*> BuildDialogControls(QWidget& host, const res::DialogTable& table, DialogBaseUnits units,
                                          const ControlFactory& factory, std::function<void(int id)> clicked)
{
    host.setProperty(kDialogHostProperty, true);
    bool anyDefault = false;
    for (const res::DialogControl& c : table.controls)
        anyDefault = anyDefault || (c.kind == res::DialogControl::Kind::Button && c.defaultButton);

    QButtonGroup* radios = nullptr;
    std::vector<std::pair<QLabel*, std::size_t>> mnemonicLabels;  // labels and their table index
    std::vector<QWidget*> created;
    created.reserve(table.controls.size());
    for (const res::DialogControl& c : table.controls) {
        QWidget* w = factory ? factory(c, &host) : nullptr;
        if (!w)
            w = DefaultControl(c, &host, units);
        else if (w->parentWidget() != &host)
            w->setParent(&host);
        const bool isDefault = c.kind == res::DialogControl::Kind::Button &&
                               (c.defaultButton || (!anyDefault && c.id == kIdOk));
        ApplyStyles(w, c, isDefault);
        if (c.kind == res::DialogControl::Kind::Radio) {
            if (c.groupStart || !radios) {
                radios = new QButtonGroup(&host);
                radios->setExclusive(true);
            }
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                radios->addButton(button);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w); button && clicked) {
            const int id = c.id;
            QObject::connect(button, &QAbstractButton::clicked, &host, [clicked, id] { clicked(id); });
        }
        if (auto* label = qobject_cast<QLabel*>(w); label && c.kind == res::DialogControl::Kind::Label &&
                                                    label->text().contains(QLatin1Char('&')))
            mnemonicLabels.emplace_back(label, created.size());
        if (c.id != -1)
            w->setObjectName(QString::number(c.id));
        w->setProperty("sortedItems", c.sorted);
        QRect r = MapDialogRect(c.x, c.y, c.cx, c.cy, units);
        if (c.kind == res::DialogControl::Kind::ComboBox)
            r.setHeight(std::min(r.height(), w->sizeHint().height()));  // the height is the drop-down's
        w->setGeometry(r);
        if (auto* button = qobject_cast<QAbstractButton*>(w);
            button && c.multiline &&
            (c.kind == res::DialogControl::Kind::Check || c.kind == res::DialogControl::Kind::Radio)) {
            button->setProperty(kWrapWidthProperty, r.width());
            SetButtonText(*button, button->text());
        }
        if (c.kind == res::DialogControl::Kind::Group)
            w->lower();
        if (c.hidden)
            w->hide();
        // An up-down control steps the edit before it in the table.
        if (auto* upDown = qobject_cast<UpDown*>(w)) {
            for (auto it = created.rbegin(); it != created.rend(); ++it)
                if (auto* edit = qobject_cast<QLineEdit*>(*it)) {
                    upDown->SetBuddy(edit);
                    break;
                }
        }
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
    return created;
}

QWidget* DialogHostOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kDialogHostProperty).toBool())
            return const_cast<QWidget*>(w);
    }
    return nullptr;
}

QWidget* DialogItems::Item(int id) const
{
    if (!m_host)
        return nullptr;
    return m_host->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

std::string DialogItems::GetItemText(int id) const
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
        text = button->property(kUnbrokenTextProperty).isValid() ? button->property(kUnbrokenTextProperty).toString()
                                                                 : button->text();
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        text = combo->currentText();
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        text = group->title();
    return text.toStdString();
}

void DialogItems::SetItemText(int id, const std::string& value) const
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
        SetButtonText(*button, text);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
}

bool DialogItems::IsChecked(int id) const
{
    auto* button = qobject_cast<QAbstractButton*>(Item(id));
    return button && button->isChecked();
}

void DialogItems::CheckItem(int id, bool checked) const
{
    if (auto* button = qobject_cast<QAbstractButton*>(Item(id)))
        button->setChecked(checked);
}

int DialogItems::AddString(int id, const std::string& value) const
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

} // namespace pf
