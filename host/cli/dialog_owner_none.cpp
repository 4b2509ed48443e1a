/*
 * On this build the dialog cannot be shown: DialogUnavailableReason always returns text, and the
 * constructor throws that text, so no owner is ever constructed.
 */
#include <stdexcept>

#include "dialog_owner.h"

namespace qcli {

std::string DialogUnavailableReason() {
    return "--dialog needs the Windows build: only its filter module has the dialog so far. "
           "Run the Windows tool under Wine on a machine with a display, for example "
           "tools/wine-run.sh build/windows/bin/quillantrix.exe apply IN OUT --dialog";
}

struct DialogOwner::Window {};

DialogOwner::DialogOwner() { throw std::runtime_error(DialogUnavailableReason()); }

DialogOwner::~DialogOwner() = default;

intptr_t DialogOwner::handle() const { return 0; }

}  // namespace qcli
