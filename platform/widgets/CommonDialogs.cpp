#include "platform/widgets/CommonDialogs.h"

#include <QColor>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

std::array<pf::COLORREF, 16> g_customColors = [] {
    std::array<pf::COLORREF, 16> white{};
    white.fill(pf::RGB(255, 255, 255));
    return white;
}();

namespace pf {

namespace {

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF ToColorref(const QColor& c)
{
    return RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

} // namespace

std::string ToQtFilter(std::string_view filter)
{
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos < filter.size()) {
        const std::size_t bar = filter.find('|', pos);
        const std::string_view part = filter.substr(pos, bar == std::string_view::npos ? std::string_view::npos : bar - pos);
        parts.emplace_back(part);
        if (bar == std::string_view::npos)
            break;
        pos = bar + 1;
    }
    std::string out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty())
            break;  // the closing "||"
        std::string patterns = Trim(parts[i + 1]);
        for (char& c : patterns)
            if (c == ';')
                c = ' ';
        if (!out.empty())
            out += ";;";
        out += Trim(parts[i]) + " (" + patterns + ")";
    }
    return out;
}

std::optional<std::string> GetOpenFileName(QWidget* parent, const OpenFileOptions& options)
{
    QFileDialog dialog(parent, QString::fromStdString(options.title.empty() ? "Open" : options.title));
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const std::string filter = ToQtFilter(options.filter);
    if (!filter.empty())
        dialog.setNameFilters(QString::fromStdString(filter).split(QStringLiteral(";;")));
    if (!options.initialPath.empty()) {
        const QFileInfo info(QString::fromStdString(options.initialPath));
        if (info.isDir()) {
            dialog.setDirectory(info.absoluteFilePath());
        } else {
            dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
    }
    if (!options.defaultSuffix.empty())
        dialog.setDefaultSuffix(QString::fromStdString(options.defaultSuffix));
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString chosen = dialog.selectedFiles().front();
        // A new file in a folder that is not there cannot be taken: the dialog opens again.
        if (!options.mustExist && options.pathMustExist && !QFileInfo(chosen).absoluteDir().exists())
            continue;
        return chosen.toStdString();
    }
}

std::optional<COLORREF> ChooseColor(QWidget* parent, COLORREF initial, std::array<COLORREF, 16>& custom)
{
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, ToQColor(custom[std::size_t(i)]));
    QColorDialog dialog(ToQColor(initial), parent);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    for (int i = 0; i < 16; ++i)
        custom[std::size_t(i)] = ToColorref(QColorDialog::customColor(i));
    if (!chosen)
        return std::nullopt;
    return ToColorref(dialog.selectedColor());
}

bool ChooseFont(QWidget* parent, LogFont& font, COLORREF& color)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    dialog.setWindowTitle(QStringLiteral("Font"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* chooser = new QFontDialog(&dialog);
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    QFont initial = MakeQFont(font);
    if (initial.pixelSize() > 0)
        initial.setPointSizeF(initial.pixelSize() * 72.0 / 96.0);
    chooser->setCurrentFont(initial);
    layout->addWidget(chooser);
    // The chooser is a dialog of its own: Escape and Return in it answer the whole dialog.
    QObject::connect(chooser, &QDialog::rejected, &dialog, &QDialog::reject);
    QObject::connect(chooser, &QDialog::accepted, &dialog, &QDialog::accept);

    COLORREF chosenColor = color;
    auto* row = new QHBoxLayout;
    auto* colorButton = new QPushButton(QStringLiteral("&Color..."), &dialog);
    colorButton->setObjectName(QStringLiteral("FontColor"));
    auto showColor = [colorButton, &chosenColor] {
        QPixmap swatch(24, 12);
        swatch.fill(ToQColor(chosenColor));
        colorButton->setIcon(QIcon(swatch));
    };
    showColor();
    QObject::connect(colorButton, &QPushButton::clicked, &dialog, [&] {
        if (const std::optional<COLORREF> c = ChooseColor(&dialog, chosenColor, g_customColors)) {
            chosenColor = *c;
            showColor();
        }
    });
    row->addWidget(colorButton);
    row->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    row->addWidget(buttons);
    layout->addLayout(row);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    font = LogFontFromQFont(chooser->currentFont());
    color = chosenColor;
    return true;
}

std::optional<std::string> ChooseDirectory(QWidget* parent, const std::string& title, const std::string& start)
{
    QFileDialog dialog(parent, QString::fromStdString(title), QString::fromStdString(start));
    dialog.setObjectName(QStringLiteral("DirectoryDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QString path = QDir::cleanPath(dialog.selectedFiles().front());
    return path.toStdString();
}

} // namespace pf
