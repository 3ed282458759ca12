/*
 * Asks for a directory and overwrites the caller's string only once one is chosen, so it also
 * serves as the starting point.
 */
#include "app/dialogs/SelectDirectory.h"

#include "platform/widgets/CommonDialogs.h"

#include <QApplication>

bool SelectDirectory(std::string& directory, QWidget* owner)
{
    if (!owner)
        owner = QApplication::activeWindow();
    std::optional<std::string> chosen = pf::ChooseDirectory(owner, "Select Directory", directory);
    if (!chosen)
        return false;
    directory = std::move(*chosen);
    return true;
}
