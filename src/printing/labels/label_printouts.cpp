/*
 * Registers one member layout for each of the three address-label families, with each builder
 * capturing its own family, and then installs the sender-label print function and dialog.
 */
#include "printing/labels/label_printouts.h"

#include "printing/labels/address_labels.h"
#include "printing/labels/sender_labels.h"
#include "printing/print_dispatch.h"
#include "printing/windows/sender_label_editor.h"

namespace quorvic {

void register_label_printouts()
{
    for (LabelFamily family : {LabelFamily::Small, LabelFamily::Large, LabelFamily::Parcel}) {
        register_member_layout(address_label_layout(family),
                               [family](const MemberPrintContext &) { return address_label_report(family); });
    }
    register_sender_label_print(&print_sender_labels);
    register_sender_label_dialog(&ask_sender_label);
}

} // namespace quorvic
