// The window of the tool that owns the filter's dialog when apply runs
// with --dialog, as an image editor's main window does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qcli {

// Empty when this build of the tool can show the filter's dialog;
// otherwise what the user should do instead.
std::string DialogUnavailableReason();

class DialogOwner {
public:
    // Opens the owner window (hidden: the dialog is what the user sees).
    // Throws std::runtime_error when no window can be opened.
    DialogOwner();
    ~DialogOwner();
    DialogOwner(const DialogOwner&) = delete;
    DialogOwner& operator=(const DialogOwner&) = delete;

    // The window's handle, as the filter finds it through platformData.
    intptr_t handle() const;

private:
    struct Window;
    std::unique_ptr<Window> window_;
};

}  // namespace qcli
