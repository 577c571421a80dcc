#include "widgets/edit_end.h"

#include "data/record_set.h"
#include "widgets/dialogs.h"

#include <QStringList>

namespace quorvic {

bool end_edit(QWidget *parent, RecordSet *records, const QString &failure)
{
    const EditEnd end = records ? records->cancelEdit() : EditEnd::Dropped;
    QStringList told;
    if (!failure.isEmpty())
        told << failure;
    // What a plain cancel drops goes without a word; anything else the end
    // found of a save not confirmed is the user's to know (not stored after
    // all, stored, or still not known).
    if (end != EditEnd::Dropped && !records->lastError().isEmpty() && records->lastError() != failure)
        told << records->lastError();
    if (!told.isEmpty())
        show_message(parent, told.join(QStringLiteral("\n\n")), {}, QMessageBox::Ok, QMessageBox::Warning);
    return end != EditEnd::Unsettled;
}

} // namespace quorvic
