#include "imagefile/image_jpeg_error.h"

namespace qhost {

namespace {

void OnErrorExit(j_common_ptr info) {
    auto* state = reinterpret_cast<JpegErrorState*>(info->err);
    if (!state->message[0]) info->err->format_message(info, state->message);
    std::longjmp(state->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
    // Level -1 is a warning about the data (corrupt or cut short); the
    // others are traces.
    if (level != -1) return;
    auto* state = reinterpret_cast<JpegErrorState*>(info->err);
    if (!state->message[0]) info->err->format_message(info, state->message);
    state->corruptData = true;
}

}  // namespace

void InstallJpegErrorHandlers(JpegErrorState& state) {
    jpeg_std_error(&state.manager);
    state.manager.error_exit = OnErrorExit;
    state.manager.emit_message = OnMessage;
}

}  // namespace qhost
