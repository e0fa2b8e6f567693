/*
 * Keeps the process-wide registry of live dialogs; MessageTipBase adds itself on construction and
 * removes itself on destruction.
 */
#include "qmlui/dialogmanager.h"

DialogManager *DialogManager::getInstance()
{
    static DialogManager *const instance = new DialogManager;
    return instance;
}

void DialogManager::addDialog(MessageTipBase *dialog)
{
    m_dialogs.insert(dialog, dialog);
}

void DialogManager::removeDialog(MessageTipBase *dialog)
{
    m_dialogs.remove(dialog);
}
