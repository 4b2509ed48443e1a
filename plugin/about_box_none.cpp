// Builds without a window system show no About box; the text goes to the
// standard error stream instead so that a user running the filter from a
// terminal still sees it.
#include <cstdio>

#include "../resources/plugin_identity.h"
#include "plugin_handlers.h"

void DoAbout() {
    std::fputs(QUILLANTRIX_ABOUT_TEXT "\n\n" QUILLANTRIX_WEB_ADDRESS "\n", stderr);
}
